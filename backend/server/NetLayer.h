#pragma once
// The network layer's own header: with IncomingRequest.h the only one of ours that includes
// Beast and Asio, and only the network layer's files (Server, Listener, HttpSession,
// StreamSession) include it.
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "core/Result.h"
#include "server/Router.h"

namespace Server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

class SharedState;
class ConnectionSlot;

// Serves HTTP requests on an accepted connection until it closes or turns into a stream.
template <class Stream>
void StartHttpSession(std::shared_ptr<SharedState> state, Stream stream, std::shared_ptr<ConnectionSlot> connectionSlot,
                      std::string remoteAddress);

// Turns the connection into an event stream (headers already decided by the request). An
// HTTP/1.0 client cannot take a chunked body: its stream is the events as they are, ended
// by closing the connection.
template <class Stream>
void StartStreamSession(std::shared_ptr<SharedState> state, Stream stream,
                        std::shared_ptr<ConnectionSlot> connectionSlot, std::shared_ptr<void> streamSlot,
                        StreamSpec spec, bool chunked);

// Accepts connections, keeps the caps and starts an HTTP session for each.
class Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(net::io_context& ioc, ssl::context* tls);
    Core::Status Open(const tcp::endpoint& endpoint);
    uint16_t Port() const;
    // Sessions are spread over these, in turn (each run by a thread of its own); none given:
    // the acceptor's.
    void Run(std::shared_ptr<SharedState> state, std::vector<net::io_context*> sessionContexts = {});
    void Close();  // from any thread

private:
    void Accept();
    void OnAccept(boost::system::error_code error, tcp::socket socket);

    net::io_context& ioc;
    std::vector<net::io_context*> sessionContexts;
    size_t nextContext = 0;
    ssl::context* tls;
    tcp::acceptor acceptor;
    net::steady_timer retry;
    std::shared_ptr<SharedState> state;
};

}  // namespace Server
