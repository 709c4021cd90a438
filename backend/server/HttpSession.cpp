#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "server/IncomingRequest.h"
#include "server/NetLayer.h"
#include "server/SharedState.h"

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

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

template <class Stream>
class HttpSession : public Session, public std::enable_shared_from_this<HttpSession<Stream>> {
public:
    HttpSession(std::shared_ptr<SharedState> state, Stream stream, std::shared_ptr<ConnectionSlot> slot,
                std::string remote)
        : state(std::move(state)), stream(std::move(stream)), slot(std::move(slot)), remote(std::move(remote)) {}
    ~HttpSession() override { state->Leave(this); }

    void Start() {
        state->Join(this->shared_from_this());
        slot->OnDrop([weak = this->weak_from_this()] {
            if (const auto self = weak.lock()) self->Shutdown();
        });
        if constexpr (isTls<Stream>) {
            beast::get_lowest_layer(stream).expires_after(state->options.headerTimeout);
            reading = true;
            stream.async_handshake(ssl::stream_base::server,
                                   [self = this->shared_from_this()](beast::error_code error) {
                                       self->reading = false;
                                       if (error || self->closed) return self->Close();
                                       self->Read();
                                   });
        } else {
            // Answers are written straight away where the socket takes them (Write).
            beast::error_code ignored;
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
    using Clock = std::chrono::steady_clock;

    // Waits for the next request (or parses the one already in the buffer).
    void Read() {
        if (stopRequested || state->stopping) return Close();
        parser.emplace();
        parser->header_limit(static_cast<std::uint32_t>(state->options.maxHeaderBytes));
        parser->body_limit(state->options.maxBodyBytes);
        // The header alone first: the body's room is reserved before the parser makes it.
        parser->eager(false);
        headerDone = false;
        head = false;
        waitStart = Clock::now();
        firstByte.reset();
        received = buffer.size();
        if (received > 0) firstByte = waitStart;
        slot->Waiting();
        Parse();
    }

    // When the bytes still missing are late: the wait for a request, the header's time, the
    // whole request's time, and the pace a request must keep after its first seconds.
    Clock::time_point Deadline(bool& tooSlow) const {
        tooSlow = false;
        const ServerOptions& options = state->options;
        if (!firstByte) return waitStart + options.requestTimeout;
        Clock::time_point deadline = *firstByte + options.requestTimeout;
        if (!headerDone) deadline = std::min(deadline, *firstByte + options.headerTimeout);
        if (options.minReceiveBytesPerSecond > 0) {
            const auto paced = *firstByte + options.receiveRateGrace +
                               std::chrono::milliseconds(received * 1000 / options.minReceiveBytesPerSecond);
            if (paced < deadline) {
                deadline = paced;
                tooSlow = true;
            }
        }
        return deadline;
    }

    void ReadSome() {
        bool ignored = false;
        beast::get_lowest_layer(stream).expires_at(Deadline(ignored));
        // Room for a whole record's write: the request comes in one read, not seven.
        reading = true;
        stream.async_read_some(buffer.prepare(readRoom),
                               [self = this->shared_from_this()](beast::error_code error, std::size_t bytes) {
                                   self->reading = false;
                                   self->OnReceived(error, bytes);
                               });
    }

    void OnReceived(beast::error_code error, std::size_t bytes) {
        buffer.commit(bytes);
        if (closed) return;
        if (bytes > 0) {
            if (!firstByte) firstByte = Clock::now();
            received += bytes;
            slot->Received();
        }
        if (error) return OnReadError(error);
        Parse();
    }

    // Parses what the buffer holds; reads more while the request is not whole.
    void Parse() {
        while (!parser->is_done()) {
            if (buffer.size() == 0) return ReadSome();
            beast::error_code error;
            const std::size_t used = parser->put(buffer.data(), error);
            buffer.consume(used);
            if (error == http::error::need_more) return ReadSome();
            if (error) return OnReadError(error);
            if (!headerDone && parser->is_header_done()) {
                headerDone = true;
                if (!OnHeader()) return;
            } else if (headerDone && !ReserveGrowth()) {
                return;
            }
            if (used == 0 && !parser->is_done()) return ReadSome();
        }
        OnBody();
    }

    // False when the request is answered already, or the rest waits for an answer sent.
    bool OnHeader() {
        busy = true;
        slot->Busy();
        const auto& request = parser->get();
        head = request.method() == http::verb::head;  // a refusal too is sent without a body
        // What the body will hold is reserved now, before it comes: past the server's budget
        // it is refused before a byte of it is sent or kept.
        const size_t length = parser->content_length().value_or(0);
        if (length > 0 && !state->ReserveBody(body, length)) {
            Reject(503, "too many request bodies at once; try again in a while");
            return false;
        }
        if (beast::iequals(request[http::field::expect], "100-continue") && !parser->is_done()) {
            auto proceed =
                std::make_shared<http::response<http::empty_body>>(http::status::continue_, request.version());
            http::async_write(stream, *proceed,
                              [self = this->shared_from_this(), proceed](beast::error_code written, std::size_t) {
                                  if (written) return self->Close();
                                  self->Parse();
                              });
            return false;
        }
        return true;
    }

    // A chunked body's length is known as it comes: it is reserved as it grows.
    bool ReserveGrowth() {
        const size_t held = parser->get().body().size();
        if (held <= body.Bytes()) return true;
        constexpr size_t step = 64 * 1024;
        if (state->ReserveBody(body, std::max(step, held - body.Bytes()))) return true;
        Reject(503, "too many request bodies at once; try again in a while");
        return false;
    }

    void OnReadError(beast::error_code error) {
        if (error == http::error::header_limit) return Reject(431, "the request's header is too large");
        if (error == http::error::body_limit) return Reject(413, "the request's body is too large");
        if (error == beast::error::timeout) {
            bool tooSlow = false;
            Deadline(tooSlow);
            if (firstByte) {
                state->Log("408 from " + remote +
                           (tooSlow ? ": the request came in too slowly" : ": the request took too long"));
            }
            return Close();
        }
        if (IsParseError(error)) return Reject(400, "malformed request: " + error.message());
        Close();  // the peer went away
    }

    void OnBody() {
        auto message = parser->release();
        version = message.version();
        keepAlive = message.keep_alive();
        HttpRequest request;
        if (Core::Status taken = ToHttpRequest(message, remote, request); !taken.Ok()) return Reject(400, taken.error);
        // The reply of a request whose answer comes later, from any thread; a group's answers
        // reach this connection's thread together with the others' (AnswerBatch).
        const auto replyTo = [self = this->shared_from_this()](HttpReply reply) {
            std::function<void()> job = [self, reply = std::move(reply)]() mutable {
                self->OnRouted(Routed{std::move(reply), std::nullopt});
            };
            const auto executor = self->stream.get_executor();
            const void* where = &net::query(executor, net::execution::context);
            if (AnswerBatch::Add(where, job, [executor](AnswerBatch::Jobs jobs) {
                    net::post(executor, [jobs = std::move(jobs)] {
                        for (const std::function<void()>& answer : jobs) {
                            try {
                                answer();
                            } catch (...) {
                                // Out of memory: the group's other connections are still answered.
                            }
                        }
                    });
                })) {
                return;
            }
            net::post(executor, std::move(job));
        };
        try {
            if (std::optional<Routed> routed = RouteOnArrival(request, *state)) {
                if (routed->later) return routed->later(replyTo);
                return OnRouted(std::move(*routed));
            }
        } catch (const std::exception& fault) {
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
            net::post(self->stream.get_executor(),
                      [self, routed = std::move(routed)]() mutable { self->OnRouted(std::move(routed)); });
        });
    }

    void OnRouted(Routed routed) {
        if (!routed.stream) return Write(std::move(routed.reply));
        if (head) {
            // What the stream's answer would begin with; the stream itself is a GET's.
            HttpReply reply;
            reply.contentType = "text/event-stream";
            return Write(std::move(reply), false, true);
        }
        if (stopRequested || state->stopping) return Write(JsonReply(503, "{\"error\":\"the server is stopping\"}"));
        std::shared_ptr<void> streamSlot = state->OpenStream();
        if (!streamSlot) {
            state->Log("503 from " + remote + ": too many streams");
            return Write(JsonReply(503, "{\"error\":\"too many streams; try again in a while\"}"));
        }
        state->Leave(this);
        body.Release();
        beast::get_lowest_layer(stream).expires_never();
        StartStreamSession(state, std::move(stream), std::move(slot), std::move(streamSlot), std::move(*routed.stream),
                           version >= 11);
    }

    void Write(HttpReply reply, bool close = false, bool openLength = false) {
        const bool keep = keepAlive && !close && !stopRequested && !state->stopping;
        answerBody = std::move(reply.body);
        if (reply.status < 200 || reply.status == 204 || reply.status == 304) answerBody.clear();
        ComposeHead(reply, keep, openLength);
        if (head) answerBody.clear();  // the GET's header, its length included, and no body
        const std::array<net::const_buffer, 2> answer{net::buffer(answerHead), net::buffer(answerBody)};
        size_t sent = 0;
        if constexpr (!isTls<Stream>) {
            // Sent at once where the socket takes it all, the usual case, in one system call:
            // an async write would answer through the network thread's queue. A socket that is
            // full gets the rest in the background.
            auto& socket = beast::get_lowest_layer(stream).socket();
            beast::error_code error;
            sent = socket.send(answer, 0, error);
            if (!error && sent == answerHead.size() + answerBody.size()) return Written(keep);
            if (error && error != net::error::would_block && error != net::error::try_again) return Close();
        }
        beast::get_lowest_layer(stream).expires_after(state->options.requestTimeout);
        auto rest = beast::buffers_suffix<std::array<net::const_buffer, 2>>(answer);
        rest.consume(sent);
        net::async_write(stream, rest, [self = this->shared_from_this(), keep](beast::error_code error, std::size_t) {
            if (error) return self->Close();
            self->Written(keep);
        });
    }

    // The answer's status line and header in answerHead (its room kept from one answer to
    // the next). The reply's own headers replace the defaults and each other by name, as
    // setting a field does.
    void ComposeHead(const HttpReply& reply, bool keep, bool openLength) {
        const auto named = [&reply](std::string_view name, size_t from) {
            for (size_t i = from; i < reply.headers.size(); ++i) {
                if (SameName(reply.headers[i].first, name)) return true;
            }
            return false;
        };
        const auto field = [this](std::string_view name, std::string_view value) {
            // A line break in a value would end the header early.
            if (value.find_first_of("\r\n") != std::string_view::npos) return;
            answerHead.append(name).append(": ").append(value).append("\r\n");
        };
        const auto status = static_cast<http::status>(reply.status);
        answerHead.assign(version >= 11 ? "HTTP/1.1 " : "HTTP/1.0 ");
        const beast::string_view reason = http::obsolete_reason(status);
        answerHead.append(std::to_string(reply.status)).append(" ").append(reason.data(), reason.size()).append("\r\n");
        if (!named("Server", 0)) field("Server", "mealvillaged");
        if (!named("Date", 0)) field("Date", HttpDate());
        if (!named("Content-Type", 0)) field("Content-Type", reply.contentType);
        if (!named("Cache-Control", 0)) field("Cache-Control", "no-store");
        for (size_t i = 0; i < reply.headers.size(); ++i) {
            const auto& [name, value] = reply.headers[i];
            if (SameName(name, "Content-Length") || SameName(name, "Connection") ||
                SameName(name, "Transfer-Encoding") || named(name, i + 1)) {
                continue;
            }
            field(name, value);
        }
        if (version >= 11 && !keep) field("Connection", "close");
        if (version < 11 && keep) field("Connection", "keep-alive");
        // No length on an answer that never has a body, nor on a HEAD's stream header.
        const bool bodiless = reply.status < 200 || reply.status == 204 || reply.status == 304;
        if (!bodiless && !openLength) field("Content-Length", std::to_string(answerBody.size()));
        answerHead.append("\r\n");
    }

    void Written(bool keepAlive) {
        busy = false;
        body.Release();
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

    void Close() {
        if (closed) return;
        closed = true;
        state->Leave(this);
        body.Release();
        auto& socket = beast::get_lowest_layer(stream);
        if (reading) {
            // Nothing of a request is waiting for an answer; the read under way ends with the
            // socket (a second read beside it is not allowed).
            socket.close();
            return;
        }
        if constexpr (isTls<Stream>) {
            socket.expires_after(std::chrono::seconds(1));
            stream.async_shutdown([self = this->shared_from_this()](beast::error_code) {
                beast::get_lowest_layer(self->stream).close();
            });
        } else {
            // Reads what the peer still sends before closing, so a refused upload sees the
            // answer instead of a reset connection.
            beast::error_code ignored;
            socket.socket().shutdown(tcp::socket::shutdown_send, ignored);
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
    std::shared_ptr<ConnectionSlot> slot;
    std::string remote;
    beast::flat_buffer buffer;
    std::array<char, 4096> drain;
    std::string answerHead;  // of the answer being sent
    std::string answerBody;
    std::optional<http::request_parser<http::string_body>> parser;
    BodyReservation body;  // the room of this request's body in the server's budget
    Clock::time_point waitStart;
    std::optional<Clock::time_point> firstByte;
    size_t received = 0;  // bytes of this request so far
    unsigned version = 11;
    bool keepAlive = false;
    bool head = false;
    bool headerDone = false;
    bool reading = false;  // a read (or the handshake) is under way
    bool busy = false;
    bool closed = false;
    bool stopRequested = false;
};

}  // namespace

template <class Stream>
void StartHttpSession(std::shared_ptr<SharedState> state, Stream stream, std::shared_ptr<ConnectionSlot> connectionSlot,
                      std::string remoteAddress) {
    std::make_shared<HttpSession<Stream>>(std::move(state), std::move(stream), std::move(connectionSlot),
                                          std::move(remoteAddress))
        ->Start();
}

template void StartHttpSession<PlainStream>(std::shared_ptr<SharedState>, PlainStream, std::shared_ptr<ConnectionSlot>,
                                            std::string);
template void StartHttpSession<TlsStream>(std::shared_ptr<SharedState>, TlsStream, std::shared_ptr<ConnectionSlot>,
                                          std::string);

}  // namespace Server
