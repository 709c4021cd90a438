/*
 * Opens the listening socket and runs the accept loop: Accept waits for one connection, OnAccept
 * hands it to an HTTP session or turns it away, then calls Accept again. Open has to succeed
 * before Run, which stores the state that OnAccept uses. Run and Close post their work to the
 * acceptor's executor, and the pending handlers hold a shared pointer that keeps the listener
 * alive.
 */
#include <boost/asio/write.hpp>

#include "server/NetLayer.h"
#include "server/SharedState.h"

namespace Server {

Listener::Listener(net::io_context& ioc, ssl::context* tls) : ioc(ioc), tls(tls), acceptor(ioc), retry(ioc) {}

Core::Status Listener::Open(const tcp::endpoint& endpoint) {
    boost::system::error_code error;
    const auto failed = [&](const char* what) {
        return Core::Status::Fail(std::string("cannot ") + what + " " + endpoint.address().to_string() + ":" +
                                  std::to_string(endpoint.port()) + ": " + error.message());
    };
    acceptor.open(endpoint.protocol(), error);
    if (error) return failed("open a socket for");
    // Has to be set before bind; it lets a restarted server take the port while old connections
    // linger in TIME_WAIT.
    acceptor.set_option(net::socket_base::reuse_address(true), error);
    if (error) return failed("set up");
    acceptor.bind(endpoint, error);
    if (error) return failed("listen on");
    acceptor.listen(net::socket_base::max_listen_connections, error);
    if (error) return failed("listen on");
    return Core::Status::Success();
}

// After Open with port 0 this is the port the system picked; it is 0 if the socket has no local
// endpoint.
uint16_t Listener::Port() const {
    boost::system::error_code error;
    return acceptor.local_endpoint(error).port();
}

void Listener::Run(std::shared_ptr<SharedState> givenState, std::vector<net::io_context*> contexts) {
    state = std::move(givenState);
    sessionContexts = std::move(contexts);
    net::post(acceptor.get_executor(), [self = shared_from_this()] { self->Accept(); });
}

void Listener::Close() {
    net::post(acceptor.get_executor(), [self = shared_from_this()] {
        boost::system::error_code ignored;
        self->acceptor.close(ignored);
        // Ends a wait after a failed accept, whose handler then sees an error and does not accept
        // again.
        self->retry.cancel();
    });
}

void Listener::Accept() {
    // A retry that had already expired when Close cancelled it still arrives here without an
    // error.
    if (!acceptor.is_open()) return;
    net::io_context& context = sessionContexts.empty() ? ioc : *sessionContexts[nextContext++ % sessionContexts.size()];
    // Each context is run by one thread alone, so its connections need no strand: an answer
    // posted from the flushing thread is one job on the context's queue.
    acceptor.async_accept(context.get_executor(),
                          [self = shared_from_this()](boost::system::error_code error, tcp::socket socket) {
                              self->OnAccept(error, std::move(socket));
                          });
}

void Listener::OnAccept(boost::system::error_code error, tcp::socket socket) {
    if (error) {
        if (error == net::error::operation_aborted || !acceptor.is_open()) return;
        // Out of descriptors, most likely: wait a little instead of spinning.
        state->Log("accept failed: " + error.message());
        retry.expires_after(std::chrono::milliseconds(100));
        retry.async_wait([self = shared_from_this()](boost::system::error_code waited) {
            if (!waited) self->Accept();
        });
        return;
    }
    boost::system::error_code ignored;
    // Answers and events go out as soon as they are written, not held back for more.
    socket.set_option(tcp::no_delay(true), ignored);
    // A peer that has already gone gives an unspecified address here instead of an exception.
    const std::string remote = socket.remote_endpoint(ignored).address().to_string();
    std::shared_ptr<ConnectionSlot> slot = state->stopping ? nullptr : state->OpenConnection(remote);
    if (!slot) {
        state->Log("503 from " + remote + ": too many connections");
        // A TLS client expects a handshake and could not read this plain answer, so it is just
        // disconnected.
        if (!tls) {
            // The Content-Length is written by hand and must follow the text: 10 characters up to
            // the message, 42 of message, 2 to close.
            const std::string busy =
                "HTTP/1.1 503 Service Unavailable\r\nServer: mealvillaged\r\nDate: " + HttpDate() +
                "\r\nContent-Type: application/json\r\nContent-Length: 54\r\n"
                "Connection: close\r\n\r\n{\"error\":\"too many connections; try again in a while\"}";
            // Non-blocking, so a peer that does not read cannot hold up the accept loop; what does
            // not fit at once is dropped.
            socket.non_blocking(true, ignored);
            net::write(socket, net::buffer(busy), ignored);
        }
        socket.close(ignored);
    } else if (tls) {
        StartHttpSession(state, TlsStream(std::move(socket), *tls), std::move(slot), remote);
    } else {
        StartHttpSession(state, PlainStream(std::move(socket)), std::move(slot), remote);
    }
    Accept();
}

}  // namespace Server
