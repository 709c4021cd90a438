#pragma once
// A small HTTP client for the server tests (libcurl), an event-stream reader, and a raw
// socket exchange for requests no proper client would send.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct HttpResponse {
    long status = 0;  // 0: no answer (the error says why)
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string error;
};

struct HttpCall {
    std::string method = "GET";
    std::string url;
    std::string body;
    std::vector<std::string> headers;  // "Name: value"
    std::string caFile;                // trust this certificate (TLS tests)
};

HttpResponse Http(const HttpCall& call);
HttpResponse Get(const std::string& url, std::vector<std::string> headers = {});
HttpResponse Put(const std::string& url, const std::string& body, std::vector<std::string> headers = {});
HttpResponse Post(const std::string& url, const std::string& body, std::vector<std::string> headers = {});

struct StreamEvent {
    std::string name;
    std::string data;
};

// Reads an event stream on its own thread until stopped or the server ends it.
class EventStreamReader {
public:
    explicit EventStreamReader(const std::string& url, std::string caFile = "");
    ~EventStreamReader();

    // The next event not taken yet, waiting for it at most `timeout`.
    std::optional<StreamEvent> Next(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // The next event with this name, skipping others (keep-alives, say).
    std::optional<StreamEvent> NextNamed(const std::string& name,
                                         std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // True once the server closed the stream, waiting for it at most `timeout`.
    bool WaitEnded(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    long Status();
    std::string ContentType();

private:
    static size_t OnData(char* data, size_t size, size_t count, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    void Parse();

    std::mutex mutex;
    std::condition_variable changed;
    std::string pending;
    std::vector<StreamEvent> events;
    size_t taken = 0;
    bool ended = false;
    bool stopping = false;
    std::string contentType;
    long status = 0;
    std::thread thread;
};

// Sends bytes on a fresh connection and returns what came back before the server closed
// it or `timeout` passed (`closed` tells which).
std::string RawExchange(uint16_t port, const std::string& bytes, std::chrono::milliseconds timeout,
                        bool* closed = nullptr);

// A connection to the loopback server from a loopback address of its own ("127.0.0.7": any
// of 127/8 works on Linux), or -1. The caller closes it.
int RawConnect(uint16_t port, const std::string& fromAddress = "127.0.0.1");
// Sends all of `bytes`; false when the connection is gone.
bool RawSend(int fd, const std::string& bytes);
// What arrives within `timeout`, until the peer closes (`closed`) or stays silent that long.
std::string RawReceive(int fd, std::chrono::milliseconds timeout, bool* closed = nullptr);
