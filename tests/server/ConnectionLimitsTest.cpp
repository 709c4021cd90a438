// What one client can hold of a server: connection places, time and body memory.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <thread>

#include "ServerFixture.h"

namespace {

using namespace std::chrono_literals;

const std::string versionRequest = "GET /Version.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

std::unique_ptr<Server::Server> StartServer(const Server::ServerOptions& options) {
    Core::Result<std::unique_ptr<Server::Server>> server = Server::Server::Listen(options);
    EXPECT_TRUE(server.Ok()) << server.error;
    if (!server.Ok()) return nullptr;
    EXPECT_TRUE(server.value->Run(TestServer::Get().core()).Ok());
    return std::move(server.value);
}

// True once the server closed the connection, waiting at most `timeout`.
bool ClosedByServer(int fd, std::chrono::milliseconds timeout) {
    bool closed = false;
    RawReceive(fd, timeout, &closed);
    return closed;
}

size_t LogLinesWith(const std::string& text) {
    const std::vector<std::string> lines = TestServer::Get().LogLines();
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// Slow clients from several addresses, a byte at a time and reconnecting as soon as they
// are dropped, more of them than the server has places.
class SlowClients {
public:
    SlowClients(uint16_t port, int addresses, int perAddress) {
        for (int a = 0; a < addresses; ++a) {
            for (int i = 0; i < perAddress; ++i) clients.push_back({"127.0.0." + std::to_string(a + 2), -1});
        }
        thread = std::thread([this, port] {
            while (!stopping) {
                for (Client& client : clients) {
                    if (client.fd >= 0) {
                        pollfd poller{client.fd, POLLIN, 0};
                        char byte;
                        const bool gone = poll(&poller, 1, 0) > 0 && recv(client.fd, &byte, 1, MSG_DONTWAIT) <= 0;
                        if (gone || !RawSend(client.fd, "x")) {
                            close(client.fd);
                            client.fd = -1;
                        }
                    }
                    if (client.fd < 0) {
                        client.fd = RawConnect(port, client.address);
                        if (client.fd >= 0) RawSend(client.fd, "GET /Version.json HTTP/1.1\r\nHost: x\r\nX-Slow: ");
                    }
                }
                std::this_thread::sleep_for(250ms);
            }
            for (Client& client : clients) {
                if (client.fd >= 0) close(client.fd);
            }
        });
    }
    ~SlowClients() {
        stopping = true;
        thread.join();
    }

private:
    struct Client {
        std::string address;
        int fd;
    };
    std::vector<Client> clients;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

TEST(ConnectionLimits, SlowClientsFromManyAddressesDoNotStarveOthers) {
    Server::ServerOptions options = TestServer::Options();
    options.maxConnections = 24;
    options.maxConnectionsPerAddress = 8;
    options.receiveRateGrace = 500ms;
    std::unique_ptr<Server::Server> server = StartServer(options);
    ASSERT_TRUE(server);
    SlowClients slow(server->Port(), 6, 8);
    std::this_thread::sleep_for(400ms);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string answer = RawExchange(server->Port(), versionRequest, 2000ms);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << "attempt " << attempt << ": " << answer.substr(0, 80);
        std::this_thread::sleep_for(150ms);
    }
}

// A request whose bytes keep coming, too few of them, ends long before its deadlines.
TEST(ConnectionLimits, RequestsBelowTheLeastPaceAreDropped) {
    Server::ServerOptions options = TestServer::Options();
    options.requestTimeout = 20s;
    options.headerTimeout = 20s;
    options.receiveRateGrace = 300ms;
    std::unique_ptr<Server::Server> server = StartServer(options);
    ASSERT_TRUE(server);
    const struct {
        const char* what;
        std::string start;
    } cases[] = {
        {"header", "GET /Version.json HTTP/1.1\r\nHost: x\r\nX-Slow: "},
        {"body", "PUT /Slow.json HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n\""},
    };
    for (const auto& c : cases) {
        const size_t droppedBefore = LogLinesWith("the request came in too slowly");
        const int fd = RawConnect(server->Port());
        ASSERT_TRUE(RawSend(fd, c.start));
        bool dropped = false;
        for (int byte = 0; byte < 50 && !dropped; ++byte) dropped = !RawSend(fd, "a") || ClosedByServer(fd, 100ms);
        EXPECT_TRUE(dropped) << c.what;
        // The socket closes at the deadline; the line is written just after.
        for (int waited = 0; waited < 20 && LogLinesWith("the request came in too slowly") == droppedBefore; ++waited) {
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(LogLinesWith("the request came in too slowly"), droppedBefore + 1) << c.what;
        close(fd);
    }
}

TEST(ConnectionLimits, AFullServerDropsTheConnectionIdleLongestForANewOne) {
    Server::ServerOptions options = TestServer::Options();
    options.maxConnections = 2;
    std::unique_ptr<Server::Server> server = StartServer(options);
    ASSERT_TRUE(server);
    const int oldest = RawConnect(server->Port());
    std::this_thread::sleep_for(100ms);
    const int newer = RawConnect(server->Port());
    std::this_thread::sleep_for(100ms);
    const std::string answer = RawExchange(server->Port(), versionRequest, 2000ms);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 80);
    EXPECT_TRUE(ClosedByServer(oldest, 1000ms)) << "the connection idle the longest made room";
    EXPECT_FALSE(ClosedByServer(newer, 200ms)) << "the other stays";
    close(oldest);
    close(newer);
}

TEST(ConnectionLimits, BodiesInFlightHaveAServerWideBudget) {
    Server::ServerOptions options = TestServer::Options();
    options.maxBodyBytesInFlight = 64 * 1024;
    std::unique_ptr<Server::Server> server = StartServer(options);
    ASSERT_TRUE(server);
    const std::string value = "\"" + std::string(40000, 'a') + "\"";
    const std::string header =
        "PUT /Budget.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " + std::to_string(value.size()) +
        "\r\n\r\n";

    const int holder = RawConnect(server->Port());
    ASSERT_TRUE(RawSend(holder, header + value.substr(0, 1000)));
    std::this_thread::sleep_for(100ms);
    char chunkLength[16];
    std::snprintf(chunkLength, sizeof chunkLength, "%zx", value.size());
    const struct {
        const char* what;
        std::string request;
    } pastTheBudget[] = {
        {"with a length", header + value},
        {"chunked, counted as it comes",
         "PUT /Budget.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n" +
             std::string(chunkLength) + "\r\n" + value + "\r\n0\r\n\r\n"},
    };
    for (const auto& c : pastTheBudget) {
        const std::string refused = RawExchange(server->Port(), c.request, 2000ms);
        EXPECT_TRUE(refused.starts_with("HTTP/1.1 503")) << c.what << ": " << refused.substr(0, 80);
    }

    close(holder);
    std::this_thread::sleep_for(100ms);
    const std::string taken = RawExchange(server->Port(), header + value, 2000ms);
    EXPECT_TRUE(taken.starts_with("HTTP/1.1 ") && !taken.starts_with("HTTP/1.1 503"))
        << "the budget comes back with the connection that held it: " << taken.substr(0, 80);
}

TEST(ConnectionLimits, StoppingWithAnIdleKeepAliveConnection) {
    std::unique_ptr<Server::Server> server = StartServer(TestServer::Options());
    ASSERT_TRUE(server);
    const int idle = RawConnect(server->Port());
    ASSERT_TRUE(RawSend(idle, "GET /Version.json HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_TRUE(RawReceive(idle, 300ms).starts_with("HTTP/1.1 200"));
    server->Stop();
    EXPECT_TRUE(ClosedByServer(idle, 1000ms));
    close(idle);
}

}  // namespace
