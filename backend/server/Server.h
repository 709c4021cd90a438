#pragma once
// The backend core served over HTTP: the realtime database (REST and event streams),
// accounts, file storage, push registrations and analytics events. PROTOCOL.md beside
// this file describes what a client sends and gets.
//
// Every request reaches the core with the caller's identity; the server adds no access
// rule of its own and skips none.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/BackendCore.h"

namespace Server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 0;        // 0: the system picks one (see Server::Port)
    std::string tlsCertFile;  // PEM chain; TLS when both files are given
    std::string tlsKeyFile;   // PEM private key
    bool insecure = false;    // allow plain HTTP off loopback
    std::string publicUrl;    // start of links the server hands out; empty: from the listen address
    std::string bucket = "mealvillage";
    std::string consoleFolder;              // the browser console's files, served at /console/; empty: none
    std::string webFolder;                  // the game's web build, served at /play/; empty: none
    bool keepDeletedPlayers = false;        // accounts:delete leaves the player's records and files
    std::vector<std::string> allowOrigins;  // origins answered with CORS headers (Cors.h); none by default

    size_t maxHeaderBytes = 16 * 1024;
    size_t maxBodyBytes = 11 * 1024 * 1024;           // a photo of the bucket's largest size, with room to spare
    size_t maxBodyBytesInFlight = 256 * 1024 * 1024;  // all bodies being received or served at once (503 past it)
    std::chrono::milliseconds requestTimeout{30000};  // a whole request, and the wait for one on an open connection
    std::chrono::milliseconds headerTimeout{10000};   // a request's header, from its first byte
    // A request slower than this after its first receiveRateGrace is dropped (0: no floor).
    size_t minReceiveBytesPerSecond = 1024;
    std::chrono::milliseconds receiveRateGrace{5000};
    std::chrono::milliseconds keepAliveInterval{30000};
    size_t maxConnections = 1024;
    size_t maxConnectionsPerAddress = 256;
    size_t maxStreams = 1000;
    size_t streamQueueLimit = 256;  // events waiting for a slow reader before its stream is closed
    int ioThreads = 2;
    int workerThreads = 4;  // core calls (password hashing is slow on purpose) run here

    std::function<int64_t()> now;                 // the core's clock; empty: the system clock
    std::function<void(const std::string&)> log;  // one line each; empty: standard error
};

class Server {
public:
    // Binds the address (so the port is known before the core is opened); serves nothing yet.
    static Core::Result<std::unique_ptr<Server>> Listen(ServerOptions options);
    ~Server();  // stops
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    uint16_t Port() const;
    // "http://127.0.0.1:8080" or the public address given; links start with it.
    std::string BaseUrl() const;
    // What the core's download addresses start with: BaseUrl() + "/v0/b/<bucket>/o".
    std::string DownloadAddressBase() const;

    // Starts serving the core, which must outlive the server.
    Core::Status Run(Core::BackendCore& core);
    // Stops accepting, ends every stream, lets requests in flight finish (a few seconds at
    // most) and returns when every thread is done. Safe to call more than once.
    void Stop();

    struct Impl;

private:
    explicit Server(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace Server
