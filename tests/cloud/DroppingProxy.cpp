#include "DroppingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TransportTests {
namespace {

constexpr int pollMilliseconds = 50;

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// The request without its "X-Write-Id" header line (headers come in one piece from libcurl).
std::string WithoutWriteId(std::string bytes) {
    const size_t end = bytes.find("\r\n\r\n");
    size_t at = 0;
    while ((at = bytes.find("\r\nX-Write-Id:", at)) != std::string::npos && at < end) {
        const size_t lineEnd = bytes.find("\r\n", at + 2);
        bytes.erase(at, lineEnd - at);
    }
    return bytes;
}

}  // namespace

DroppingProxy::DroppingProxy(uint16_t serverPort) : serverPort(serverPort) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 64);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    acceptor = std::thread([this] { Accept(); });
}

DroppingProxy::~DroppingProxy() {
    stopping = true;
    acceptor.join();
    std::lock_guard lock(mutex);
    for (std::thread& connection : connections) connection.join();
    ::close(listener);
}

void DroppingProxy::Accept() {
    while (!stopping) {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, pollMilliseconds) <= 0) continue;
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0) continue;
        std::lock_guard lock(mutex);
        connections.emplace_back([this, client] { Carry(client); });
    }
}

void DroppingProxy::Carry(int client) {
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(serverPort);
    bool open = ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    bool dropping = false;
    char buffer[65536];
    while (open && !stopping && !away) {
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(ends, 2, pollMilliseconds) <= 0) continue;
        if (ends[0].revents) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            std::string bytes(buffer, static_cast<size_t>(n));
            const bool write = bytes.starts_with("PUT ") || bytes.starts_with("PATCH ");
            if (write && dropArmed.exchange(false)) dropping = true;
            if (stripIds) bytes = WithoutWriteId(std::move(bytes));
            open = SendAll(server, bytes);
        }
        if (open && ends[1].revents) {
            const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            if (dropping) {
                if (goAwayAfterDrop) away = true;
                ++dropped;
                break;  // the answer goes nowhere, and the client's connection ends
            }
            open = SendAll(client, std::string(buffer, static_cast<size_t>(n)));
        }
    }
    ::close(server);
    ::close(client);
}

}  // namespace TransportTests
