/*
 * Serves HTTP requests one after another on a plain or TLS connection. A round goes through Read,
 * OnHeader, ReadBody, OnBody, OnRouted, Write and Written, then back to Read unless the answer
 * closes the connection, an error ends it or a stop is asked for. Routing is tried at once on
 * arrival and otherwise handed to the state's Work; replies made there or later are posted back to
 * the connection's executor before they are written. A routed stream takes the connection over
 * into a stream session. Pending handlers hold a shared pointer to the session, so it lives until
 * the last of them is gone.
 */
#include <array>

#include <boost/asio/post.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "server/NetLayer.h"
#include "server/SharedState.h"
#include "server/UrlText.h"

namespace Server {
namespace {

namespace http = beast::http;

template <class Stream>
constexpr bool isTls = std::is_same_v<Stream, TlsStream>;

constexpr std::size_t readRoom = 16 * 1024;

// True for errors the HTTP parser found in the bytes themselves. The category is shared by
// end_of_stream and partial_message, which only mean that the peer stopped sending, so these two
// are left out and lead to a quiet close.
bool IsParseError(const boost::system::error_code& error) {
    return &error.category() == &make_error_code(http::error::bad_method).category() &&
           error != http::error::end_of_stream && error != http::error::partial_message;
}

template <class Stream>
class HttpSession : public Session, public std::enable_shared_from_this<HttpSession<Stream>> {
public:
    HttpSession(std::shared_ptr<SharedState> state, Stream stream, std::shared_ptr<void> slot, std::string remote)
        : state(std::move(state)), stream(std::move(stream)), slot(std::move(slot)), remote(std::move(remote)) {}
    // Leave may already have run in Close or OnRouted; this call covers a session that ended by
    // neither way.
    ~HttpSession() override { state->Leave(this); }

    // Kept apart from the constructor because shared_from_this works only once a shared pointer
    // owns the session.
    void Start() {
        state->Join(this->shared_from_this());
        if constexpr (isTls<Stream>) {
            beast::get_lowest_layer(stream).expires_after(state->options.requestTimeout);
            stream.async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code error) {
                if (error) return self->Close();
                self->Read();
            });
        } else {
            // Answers are written straight away where the socket takes them (Write).
            beast::error_code ignored;
            // Without this the direct write_some in Write would block the network thread on a full
            // socket instead of returning would_block.
            beast::get_lowest_layer(stream).socket().non_blocking(true, ignored);
            Read();
        }
    }

    // May be called from another thread, so the work is posted to the connection's executor. A
    // busy session still gets its answer out: Write then announces the close, and Written or the
    // next Read carries it out.
    void Shutdown() override {
        net::post(stream.get_executor(), [self = this->shared_from_this()] {
            self->stopRequested = true;
            if (!self->busy) self->Close();
        });
    }

private:
    void Read() {
        if (stopRequested || state->stopping) return Close();
        // Beast reads as much as the buffer has room for, 512 bytes at the least: with room
        // for a whole record's write the request comes in one read, not seven.
        buffer.reserve(readRoom);
        // A parser takes one message only, so each request gets a new one. The buffer stays, since
        // it may already hold the start of the next request.
        parser.emplace();
        parser->header_limit(static_cast<std::uint32_t>(state->options.maxHeaderBytes));
        parser->body_limit(state->options.maxBodyBytes);
        parser->eager(true);  // the body too, when it came with the header
        // One deadline for the wait, the header and the body together: ReadBody does not renew it,
        // so sending slowly gains no time.
        beast::get_lowest_layer(stream).expires_after(state->options.requestTimeout);
        http::async_read_header(stream, buffer, *parser,
                                [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                                    self->OnHeader(error);
                                });
    }

    void OnHeader(beast::error_code error) {
        if (error) return OnReadError(error);
        busy = true;
        const auto& request = parser->get();
        // Such a client holds its body back until it is told to go on. When the whole request is
        // already here, the interim answer is skipped.
        if (beast::iequals(request[http::field::expect], "100-continue") && !parser->is_done()) {
            // Shared and captured by the handler, because the message must outlive the
            // asynchronous write.
            auto proceed = std::make_shared<http::response<http::empty_body>>(http::status::continue_, request.version());
            http::async_write(stream, *proceed,
                              [self = this->shared_from_this(), proceed](beast::error_code written, std::size_t) {
                                  if (written) return self->Close();
                                  self->ReadBody();
                              });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        // What came with the header is parsed here: an async read of bytes already in the
        // buffer would answer through the network thread's queue, behind every other
        // connection's work.
        while (!parser->is_done() && buffer.size() > 0) {
            beast::error_code error;
            const std::size_t used = parser->put(buffer.data(), error);
            buffer.consume(used);
            // Not a failure: the buffered bytes end in the middle of something, and the async read
            // below fetches the rest.
            if (error == http::error::need_more) break;
            if (error) return OnReadError(error);
            // No progress without an error would otherwise loop forever on the same bytes.
            if (used == 0) break;
        }
        if (parser->is_done()) return OnBody();
        http::async_read(stream, buffer, *parser, [self = this->shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return self->OnReadError(error);
            self->OnBody();
        });
    }

    // The order matters: both limit errors belong to the parser's category too, so testing
    // IsParseError first would turn 431 and 413 into 400.
    void OnReadError(beast::error_code error) {
        if (error == http::error::header_limit) return Reject(431, "the request's header is too large");
        if (error == http::error::body_limit) return Reject(413, "the request's body is too large");
        if (error == beast::error::timeout) {
            // Logged only when part of a request had come; a kept-alive connection that merely sat
            // idle times out silently. The peer gets no answer in either case.
            if (parser && parser->got_some()) state->Log("408 from " + remote + ": the request took too long");
            return Close();
        }
        if (IsParseError(error)) return Reject(400, "malformed request: " + error.message());
        Close();  // the peer went away
    }

    void OnBody() {
        auto message = parser->release();
        // Kept in fields because Write needs them for the response after the message itself is
        // gone.
        version = message.version();
        keepAlive = message.keep_alive();
        HttpRequest request;
        request.method.assign(message.method_string().data(), message.method_string().size());
        request.remoteAddress = remote;
        const std::string_view target(message.target().data(), message.target().size());
        // Split before decoding, so an encoded question mark stays in the path: "/a%3Fb?x=1" gives
        // the path "/a?b" and the query "x=1". Without a '?' the position is npos and substr takes
        // the whole target.
        const size_t question = target.find('?');
        std::optional<std::string> path = PercentDecode(target.substr(0, question), false);
        auto query = ParseQuery(question == std::string_view::npos ? std::string_view() : target.substr(question + 1));
        if (!path || !query || !path->starts_with('/')) return Reject(400, "malformed request target");
        request.path = std::move(*path);
        request.query = std::move(*query);
        for (const auto& field : message) {
            std::string name(field.name_string().data(), field.name_string().size());
            // HttpRequest::Header looks names up in lower case. The cast to unsigned char is
            // needed because tolower is undefined for negative values.
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // When a name is repeated, the later value replaces the earlier one.
            request.headers[std::move(name)] = std::string(field.value().data(), field.value().size());
        }
        request.body = std::move(message.body());
        // The reply of a request whose answer comes later, from any thread.
        const auto replyTo = [self = this->shared_from_this()](HttpReply reply) {
            net::post(self->stream.get_executor(), [self, reply = std::move(reply)]() mutable {
                self->OnRouted(Routed{std::move(reply), std::nullopt});
            });
        };
        try {
            // An empty result means the request was not settled here and goes to Work below; it
            // must therefore still be whole at that point.
            if (std::optional<Routed> routed = RouteOnArrival(request, *state)) {
                // Nothing is written now. The session stays busy until replyTo brings the reply,
                // and the captured pointer keeps it alive meanwhile.
                if (routed->later) return routed->later(replyTo);
                return OnRouted(std::move(*routed));
            }
        } catch (const std::exception& fault) {
            // The cause goes to the log only; the client sees a general message.
            state->Log("500 " + request.method + " " + request.path + ": " + fault.what());
            return OnRouted(Routed{JsonReply(500, "{\"error\":\"internal error\"}"), std::nullopt});
        }
        state->Work([self = this->shared_from_this(), request = std::move(request), replyTo] {
            Routed routed;
            try {
                routed = Route(request, *self->state);
                if (routed.later) return routed.later(replyTo);
            } catch (const std::exception& fault) {
                self->state->Log("500 " + request.method + " " + request.path + ": " + fault.what());
                routed = Routed{JsonReply(500, "{\"error\":\"internal error\"}"), std::nullopt};
            }
            // The stream and the session's fields belong to the connection's executor, so the
            // result goes back there instead of being written from this thread.
            net::post(self->stream.get_executor(),
                      [self, routed = std::move(routed)]() mutable { self->OnRouted(std::move(routed)); });
        });
    }

    void OnRouted(Routed routed) {
        if (!routed.stream) return Write(std::move(routed.reply));
        if (stopRequested || state->stopping) return Write(JsonReply(503, "{\"error\":\"the server is stopping\"}"));
        // The stream's own slot is taken before anything is given away, so a refusal can still be
        // answered on this connection.
        std::shared_ptr<void> streamSlot = state->OpenStream();
        if (!streamSlot) {
            state->Log("503 from " + remote + ": too many streams");
            return Write(JsonReply(503, "{\"error\":\"too many streams; try again in a while\"}"));
        }
        // From here the connection belongs to the stream session: this one leaves the state first,
        // then gives up its stream and slot and must not use them again.
        state->Leave(this);
        // An event stream stays open far longer than a request, so the request's deadline must not
        // cut it off.
        beast::get_lowest_layer(stream).expires_never();
        StartStreamSession(state, std::move(stream), std::move(slot), std::move(streamSlot), std::move(*routed.stream));
    }

    void Write(HttpReply reply, bool close = false) {
        auto response = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(reply.status), version);
        response->set(http::field::server, "mealvillaged");
        response->set(http::field::content_type, reply.contentType);
        response->set(http::field::cache_control, "no-store");
        for (const auto& [name, value] : reply.headers) response->set(name, value);
        response->body() = std::move(reply.body);
        // The header tells the client what will happen next, and Written follows the same value. A
        // stop asked for while the handler ran thus closes the connection after this answer.
        response->keep_alive(keepAlive && !close && !stopRequested && !state->stopping);
        // Sets the length header from the body, so it has to come after the body is in place.
        response->prepare_payload();
        // Refers to the response and remembers how far it was sent. If the socket takes 6000 of
        // 10000 bytes directly, the async write goes on with the other 4000. Both objects are
        // captured there to live until it ends.
        auto serializer = std::make_shared<http::response_serializer<http::string_body>>(*response);
        if constexpr (!isTls<Stream>) {
            // Sent at once where the socket takes it all, the usual case: an async write would
            // answer through the network thread's queue. A socket that is full gets the rest
            // in the background.
            auto& socket = beast::get_lowest_layer(stream).socket();
            beast::error_code error;
            while (!error && !serializer->is_done()) http::write_some(socket, *serializer, error);
            if (!error) return Written(response->keep_alive());
            // Anything but a full socket means the connection is broken, and there is nobody left
            // to answer.
            if (error != net::error::would_block && error != net::error::try_again) return Close();
        }
        beast::get_lowest_layer(stream).expires_after(state->options.requestTimeout);
        http::async_write(stream, *serializer,
                          [self = this->shared_from_this(), response, serializer](beast::error_code error, std::size_t) {
                              if (error) return self->Close();
                              self->Written(response->keep_alive());
                          });
    }

    // The parameter hides the field of the same name: it is what the response announced, which may
    // be a close although the request asked to stay.
    void Written(bool keepAlive) {
        busy = false;
        if (!keepAlive) return Close();
        Read();
    }

    // Answers a request that cannot be served and closes: one log line, no handler runs.
    void Reject(int status, const std::string& why) {
        state->Log(std::to_string(status) + " from " + remote + ": " + why);
        // A header that failed to parse never reached the line in OnHeader that sets this; a
        // Shutdown now waits for the answer.
        busy = true;
        keepAlive = false;
        std::string escaped;
        for (char c : why) {
            // Keeps the body valid JSON: quotes and backslashes get a backslash, control
            // characters are dropped.
            if (c == '"' || c == '\\') escaped += '\\';
            if (static_cast<unsigned char>(c) >= 0x20) escaped += c;
        }
        Write(JsonReply(status, "{\"error\":\"" + escaped + "\"}"), true);
    }

    // Several paths can end here for one session; the flag lets only the first do the work.
    void Close() {
        if (closed) return;
        closed = true;
        state->Leave(this);
        auto& socket = beast::get_lowest_layer(stream);
        if constexpr (isTls<Stream>) {
            // A peer that never answers the TLS shutdown holds the connection for a second at
            // most; the socket is closed whatever the result.
            socket.expires_after(std::chrono::seconds(1));
            stream.async_shutdown([self = this->shared_from_this()](beast::error_code) {
                beast::get_lowest_layer(self->stream).close();
            });
        } else {
            // Reads what the peer still sends before closing, so a refused upload sees the
            // answer instead of a reset connection.
            beast::error_code ignored;
            socket.socket().shutdown(tcp::socket::shutdown_send, ignored);
            // Set once for the whole drain, not per read, so a peer that keeps sending is cut off
            // after two seconds.
            socket.expires_after(std::chrono::seconds(2));
            Drain();
        }
    }

    void Drain() {
        beast::get_lowest_layer(stream).async_read_some(
            net::buffer(drain), [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                // Ends at the peer's close, at the deadline or at another error.
                if (error) return beast::get_lowest_layer(self->stream).close();
                self->Drain();
            });
    }

    std::shared_ptr<SharedState> state;
    Stream stream;
    // Never read: holding it keeps the connection's place taken until the session ends or passes
    // it on.
    std::shared_ptr<void> slot;
    std::string remote;
    beast::flat_buffer buffer;
    std::array<char, 4096> drain;
    std::optional<http::request_parser<http::string_body>> parser;
    // Beast's form of HTTP/1.1, used when a request is rejected before a version was read.
    unsigned version = 11;
    bool keepAlive = false;
    // True from a received header, or a rejection, until the answer is written.
    bool busy = false;
    bool closed = false;
    bool stopRequested = false;
};

}  // namespace

template <class Stream>
void StartHttpSession(std::shared_ptr<SharedState> state, Stream stream, std::shared_ptr<void> connectionSlot,
                      std::string remoteAddress) {
    std::make_shared<HttpSession<Stream>>(std::move(state), std::move(stream), std::move(connectionSlot),
                                          std::move(remoteAddress))
        ->Start();
}

// The template's body is visible only here, so both stream types are instantiated for callers in
// other files to link to.
template void StartHttpSession<PlainStream>(std::shared_ptr<SharedState>, PlainStream, std::shared_ptr<void>,
                                            std::string);
template void StartHttpSession<TlsStream>(std::shared_ptr<SharedState>, TlsStream, std::shared_ptr<void>,
                                          std::string);

}  // namespace Server
