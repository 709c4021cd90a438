#pragma once
// One TCP connection of the load, used on one I/O thread: connect (from a chosen source
// address), write one buffer at a time, and hand every received piece to its owner until
// the peer closes. Only the load's .cpp files include this header (Asio is heavy).
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace Load {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    using Done = std::function<void(const boost::system::error_code&)>;
    using Received = std::function<void(std::string_view bytes)>;

    // Streams mostly idle read through a small buffer, writers through a larger one.
    Connection(net::io_context& io, tcp::endpoint server, std::optional<net::ip::address> source,
               size_t readBufferBytes = 64 * 1024);

    // Connects (no Nagle delay), then reads until the end: each piece to onBytes, the end of
    // the connection (its error; eof when the peer closed) to onEnd, once.
    void Open(Done onOpen, Received onBytes, Done onEnd);
    // One send at a time.
    void Send(std::string bytes, Done onSent);
    // Ends the connection; onEnd is not called after this.
    void Close();

private:
    void ReadMore();
    void End(const boost::system::error_code& error);

    tcp::socket socket;
    tcp::endpoint server;
    std::optional<net::ip::address> source;
    std::vector<char> buffer;
    std::string outgoing;
    Received onBytes;
    Done onEnd;
    bool closed = false;
};

// The load's I/O threads, one event loop each; a connection lives on one of them.
class IoThreads {
public:
    explicit IoThreads(int count);
    ~IoThreads();  // stops the loops and joins
    IoThreads(const IoThreads&) = delete;
    IoThreads& operator=(const IoThreads&) = delete;

    size_t Count() const { return loops.size(); }
    net::io_context& Io(size_t index) { return *loops[index % loops.size()]; }
    void Stop();

private:
    std::vector<std::unique_ptr<net::io_context>> loops;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
    std::vector<std::thread> threads;
};

// Stops the loops when it goes out of scope. Declared after the objects the loops use, it
// joins the loops before those objects are destroyed, on every way out of a function.
class StopLoopsFirst {
public:
    explicit StopLoopsFirst(IoThreads& threads) : threads(threads) {}
    ~StopLoopsFirst() { threads.Stop(); }
    StopLoopsFirst(const StopLoopsFirst&) = delete;
    StopLoopsFirst& operator=(const StopLoopsFirst&) = delete;

private:
    IoThreads& threads;
};

// A numeric address for the host ("localhost" as 127.0.0.1); nothing when it is neither.
std::optional<net::ip::address> AddressOf(const std::string& host);

}  // namespace Load
