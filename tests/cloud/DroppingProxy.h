#pragma once
// A loopback proxy in front of a server that loses answers on their way back, as a network
// failing at the wrong moment does: armed, it passes the next write (a PUT or a PATCH) on to the server and drops
// the server's answer to it, closing the client's connection. It can also take the write ids
// out of the requests, as a server that does not know them would ignore them, or go away.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TransportTests {

class DroppingProxy {
public:
    explicit DroppingProxy(uint16_t serverPort);
    ~DroppingProxy();
    DroppingProxy(const DroppingProxy&) = delete;
    DroppingProxy& operator=(const DroppingProxy&) = delete;

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port); }
    // `thenGoAway`: from the dropped answer on, every connection is refused or cut, as if
    // the network were gone, until ComeBack.
    void DropNextWriteAnswer(bool thenGoAway = false) {
        goAwayAfterDrop = thenGoAway;
        dropArmed = true;
    }
    void ComeBack() { away = false; }
    void StripWriteIds(bool strip) { stripIds = strip; }
    int AnswersDropped() const { return dropped; }

private:
    void Accept();
    void Carry(int client);

    uint16_t serverPort;
    uint16_t port = 0;
    int listener = -1;
    std::atomic<bool> stopping{false};
    std::atomic<bool> dropArmed{false};
    std::atomic<bool> stripIds{false};
    std::atomic<bool> goAwayAfterDrop{false};
    std::atomic<bool> away{false};
    std::atomic<int> dropped{0};
    std::mutex mutex;
    std::vector<std::thread> connections;
    std::thread acceptor;
};

}  // namespace TransportTests
