/*
 * Runs the load's TCP connections on Asio event loops, one thread per loop. Open connects and
 * starts a chain of reads, in which each completed read hands its bytes on and asks for the next,
 * until an error or Close ends it. Pending operations hold a shared pointer to their connection,
 * so it outlives them, and every completion checks the closed flag before it calls back.
 */
#include "load/Connection.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>

namespace Load {

Connection::Connection(net::io_context& io, tcp::endpoint server, std::optional<net::ip::address> source,
                       size_t readBufferBytes)
    : socket(io), server(server), source(std::move(source)), buffer(readBufferBytes) {}

void Connection::Open(Done onOpen, Received givenOnBytes, Done givenOnEnd) {
    onBytes = std::move(givenOnBytes);
    onEnd = std::move(givenOnEnd);
    boost::system::error_code error;
    socket.open(server.protocol(), error);
    // Port 0 lets the system pick the port. Binding has to come before the connect, which would
    // otherwise choose the source address itself.
    if (!error && source) socket.bind(tcp::endpoint(*source, 0), error);
    if (error) {
        // Posted instead of called directly, so onOpen never runs inside Open, just as with a
        // connect that fails later.
        net::post(socket.get_executor(), [self = shared_from_this(), onOpen = std::move(onOpen), error] {
            if (!self->closed) onOpen(error);
        });
        return;
    }
    socket.async_connect(
        server, [self = shared_from_this(), onOpen = std::move(onOpen)](const boost::system::error_code& connected) {
            if (self->closed) return;
            if (connected) {
                onOpen(connected);
                return;
            }
            boost::system::error_code ignored;
            self->socket.set_option(tcp::no_delay(true), ignored);
            onOpen(connected);
            // onOpen may have closed the connection, and then no read may start.
            if (!self->closed) self->ReadMore();
        });
}

void Connection::Send(std::string bytes, Done onSent) {
    // async_write only refers to the bytes, so they stay in this member until it completes; a
    // second Send before that would replace them under the running write.
    outgoing = std::move(bytes);
    net::async_write(
        socket, net::buffer(outgoing),
        [self = shared_from_this(), onSent = std::move(onSent)](const boost::system::error_code& error, size_t) {
            if (!self->closed) onSent(error);
        });
}

void Connection::Close() {
    if (closed) return;
    closed = true;
    onBytes = nullptr;
    onEnd = nullptr;
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

void Connection::ReadMore() {
    socket.async_read_some(net::buffer(buffer),
                           [self = shared_from_this()](const boost::system::error_code& error, size_t size) {
                               if (self->closed) return;
                               if (size > 0) self->onBytes(std::string_view(self->buffer.data(), size));
                               // onBytes may call Close, so the flag is checked again before going
                               // on.
                               if (self->closed) return;
                               if (error) {
                                   self->End(error);
                                   return;
                               }
                               self->ReadMore();
                           });
}

void Connection::End(const boost::system::error_code& error) {
    // Taken out first because Close clears onEnd; without this the owner would never hear of the
    // end.
    Done done = std::move(onEnd);
    Close();
    if (done) done(error);
}

IoThreads::IoThreads(int count) {
    // At least one loop is made, which keeps the modulo in Io from dividing by zero.
    for (int i = 0; i < std::max(1, count); ++i) {
        loops.push_back(std::make_unique<net::io_context>(1));
        // Without a guard, run() would return at once on a loop that has no work yet.
        guards.push_back(net::make_work_guard(*loops.back()));
    }
    for (auto& loop : loops) threads.emplace_back([io = loop.get()] { io->run(); });
}

IoThreads::~IoThreads() { Stop(); }

void IoThreads::Stop() {
    for (auto& loop : loops) loop->stop();
    for (std::thread& thread : threads) {
        // Stop can run twice, once early and once from the destructor; threads already joined are
        // skipped.
        if (thread.joinable()) thread.join();
    }
    guards.clear();
}

std::optional<net::ip::address> AddressOf(const std::string& host) {
    // make_address parses numeric addresses only and looks up no names, so this one name is mapped
    // by hand.
    if (host == "localhost") return net::ip::make_address_v4("127.0.0.1");
    boost::system::error_code error;
    const net::ip::address address = net::ip::make_address(host, error);
    if (error) return std::nullopt;
    return address;
}

}  // namespace Load
