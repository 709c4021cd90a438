/*
 * Serves one long-lived event stream over a plain or TLS connection. Start queues the response
 * header, begins reading, arms both timers and subscribes on the worker pool; the core's values
 * are posted to the connection's executor, where OnValue turns them into events for a queue that
 * WriteNext drains one write at a time. Finish ends a stream once the queue has drained, Abort at
 * once; both give up the timers and the subscription through StopWatching. Pending handlers on the
 * connection hold a shared pointer to the session, so it lives until they have run.
 */
#include <array>
#include <atomic>
#include <deque>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/ssl.hpp>

#include "server/EventStream.h"
#include "server/NetLayer.h"
#include "server/SharedState.h"

namespace Server {
namespace {

template <class Stream>
constexpr bool isTls = std::is_same_v<Stream, TlsStream>;

// No Content-Length is given, as the length is unknown: a chunked body ends with its last chunk,
// any other with the close of the connection.
std::string StreamHeader(bool chunked, const std::vector<std::pair<std::string, std::string>>& more) {
    std::string lines;
    for (const auto& [name, value] : more) lines += name + ": " + value + "\r\n";
    return "HTTP/1.1 200 OK\r\n"
           "Server: mealvillaged\r\n"
           "Date: " +
           HttpDate() +
           "\r\n"
           "Content-Type: text/event-stream\r\n"
           "Cache-Control: no-cache\r\n"
           "Connection: close\r\n" +
           lines + std::string(chunked ? "Transfer-Encoding: chunked\r\n" : "") + "\r\n";
}

// The data of one chunk ("<size>\r\n<data>\r\n"), for a body that is not chunked.
net::const_buffer Unchunked(const std::string& chunk) {
    // For "5\r\nhello\r\n" start is 1 and the size 10, so the view begins at byte 3 and is 10 - 1
    // - 4 = 5 bytes long. It points into `chunk`, which must outlive the write.
    const size_t start = chunk.find("\r\n");
    if (start == std::string::npos || chunk.size() < start + 4) return net::buffer(chunk.data(), 0);
    return net::buffer(chunk.data() + start + 2, chunk.size() - start - 4);
}

// One event stream on a connection of its own. Every member is used on the connection's
// network thread; the core's notifications are posted to it, so they keep their order.
template <class Stream>
class StreamSession : public Session, public std::enable_shared_from_this<StreamSession<Stream>> {
public:
    // The timers take their executor from this->stream, because the parameter has been moved from
    // by then; `stream` must stay declared before them.
    StreamSession(std::shared_ptr<SharedState> state, Stream stream, std::shared_ptr<ConnectionSlot> connectionSlot,
                  std::shared_ptr<void> streamSlot, StreamSpec spec, bool chunked)
        : state(std::move(state)),
          stream(std::move(stream)),
          connectionSlot(std::move(connectionSlot)),
          streamSlot(std::move(streamSlot)),
          spec(std::move(spec)),
          chunked(chunked),
          keepAlive(this->stream.get_executor()),
          expiry(this->stream.get_executor()) {}

    ~StreamSession() override {
        state->Leave(this);
        // Normally ended on the worker pool already; this covers a stop that came first.
        if (const Core::SubscriptionId id = subscription.exchange(0); id != 0) state->core.Unsubscribe(id);
    }

    // Kept apart from the constructor because shared_from_this needs a shared pointer that already
    // owns the session. The header text must be set before Send(nullptr), whose write reads it,
    // and that null entry must be queued before any event.
    void Start() {
        state->Join(this->shared_from_this());
        connectionSlot->Busy();
        header = StreamHeader(chunked, spec.headers);
        Send(nullptr);
        WatchPeer();
        ScheduleKeepAlive();
        ScheduleExpiry();
        state->Work([self = this->shared_from_this()] { self->Subscribe(); });
    }

    // Posted, since Finish may touch the queue and timers only on the connection's executor.
    void Shutdown() override {
        net::post(stream.get_executor(), [self = this->shared_from_this()] { self->Finish({}); });
    }

    void CheckAuth() override {
        if (spec.idToken.empty()) return;
        // Authenticate runs on the worker pool, so a slow database does not hold up the network
        // thread.
        state->Work([self = this->shared_from_this()] {
            Core::Result<Core::Identity> now = self->state->core.Authenticate(self->spec.idToken);
            if (!now.Ok() && now.error.starts_with("database error")) return;  // a passing fault: ask again later
            // A credential that is still valid but whose reviewer or admin right has changed ends
            // the stream too, because the subscription was made with the old rights.
            if (now.Ok() && now.value.reviewer == self->spec.identity.reviewer &&
                now.value.admin == self->spec.identity.admin) {
                return;
            }
            net::post(self->stream.get_executor(), [self] {
                self->Finish(EventText("auth_revoked", "\"the credential is no longer valid; sign in again\""));
            });
        });
    }

private:
    // Runs on the worker pool.
    void Subscribe() {
        const auto executor = stream.get_executor();
        // The core keeps these callbacks, so they hold the session weakly: a strong pointer would
        // keep a finished stream alive for as long as its subscription. The executor is copied so
        // that they can post without the session.
        std::weak_ptr<StreamSession> weak = this->shared_from_this();
        // The value is the core's own string, shared with every other stream of the path.
        auto onValue = [weak, executor](const Core::SharedJson& value) {
            net::post(executor, [weak, value] {
                if (auto self = weak.lock()) self->OnValue(value);
            });
        };
        Core::Result<Core::SubscriptionId> id;
        if (spec.kind == StreamSpec::Kind::Database) {
            auto onReadLost = [weak, executor] {
                net::post(executor, [weak] {
                    if (auto self = weak.lock()) self->OnReadLost();
                });
            };
            id = state->core.SubscribeShared(spec.identity, spec.target, onValue, onReadLost);
        } else {
            id = state->core.WatchPush(spec.identity, spec.target, [onValue](const std::optional<std::string>& value) {
                onValue(value ? std::make_shared<const std::string>(*value) : nullptr);
            });
        }
        // Stored before the post below. If the stream ended while this was subscribing,
        // StopWatching found 0 and had nothing to cancel; the posted step then sees `closing` and
        // cancels the new subscription.
        if (id.Ok()) subscription = id.value;
        net::post(executor, [self = this->shared_from_this(), id] {
            if (!id.Ok()) {
                // Read rights went between the request's check and now.
                self->state->Log("stream of " + self->Described() + " ended: " + id.error);
                return self->Finish(EventText("cancel", "null"));
            }
            if (self->closing) self->StopWatching();
        });
    }

    void OnValue(const Core::SharedJson& value) {
        if (closing) return;
        // Push messages are separate events: each one present is sent, even if it equals the one
        // before. Database values are states, compared with the last one shown.
        if (spec.kind == StreamSpec::Kind::Push) {
            if (value) SendChunk(EventText("message", *value));
            return;
        }
        const Core::SharedJson shown = spec.shape ? spec.shape(value) : value;
        // `sentFirst` is needed beside `last`: a first value of null equals the initial `last`,
        // and would otherwise never be sent.
        if (sentFirst && shown == last) return;  // nothing the stream shows changed
        Send(sentFirst ? state->events.Change(last, shown) : state->events.First(shown));
        sentFirst = true;
        // What was just sent becomes the base that the next Change is worked out from, so it must
        // be the shaped value and not the core's.
        last = shown;
    }

    void OnReadLost() {
        subscription = 0;  // the core has ended it already
        Finish(EventText("cancel", "null"));
    }

    // One wait per call, renewed by its own handler; a cancelled timer reports an error, which
    // ends the chain. Each round also checks the credential again, so a revoked one is noticed
    // within about one interval.
    void ScheduleKeepAlive() {
        keepAlive.expires_after(state->options.keepAliveInterval);
        keepAlive.async_wait([self = this->shared_from_this()](beast::error_code error) {
            if (error || self->closing) return;
            self->SendChunk(EventText("keep-alive", "null"));
            self->CheckAuth();
            self->ScheduleKeepAlive();
        });
    }

    void ScheduleExpiry() {
        if (!spec.expires) return;
        // With an expiry at 1000 and the time at 940 the wait is 60.05 seconds; an expiry already
        // past gives 0.05. The extra 50 ms puts the check just after the expiry second. The
        // handler asks CheckAuth instead of ending the stream itself.
        const int64_t seconds = std::max<int64_t>(0, *spec.expires - state->Now());
        expiry.expires_after(std::chrono::seconds(seconds) + std::chrono::milliseconds(50));
        expiry.async_wait([self = this->shared_from_this()](beast::error_code error) {
            if (!error && !self->closing) self->CheckAuth();
        });
    }

    // Anything the peer sends is ignored; its end (or a reset) ends the stream.
    void WatchPeer() {
        // A read is kept pending throughout, as a closed peer is otherwise noticed only when a
        // write fails.
        stream.async_read_some(net::buffer(incoming),
                               [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                                   if (error) return self->Abort();
                                   self->WatchPeer();
                               });
    }

    // What the log may say about the stream: a push token is a secret.
    std::string Described() const {
        return spec.kind == StreamSpec::Kind::Database ? spec.target : std::string("push messages");
    }

    // Always framed as a chunk, even for a body that is not chunked; WriteNext strips the framing
    // then, so both kinds can share the same text.
    void SendChunk(const std::string& event) { Send(std::make_shared<const std::string>(Chunk(event))); }

    void Send(SharedText bytes) {
        if (closed) return;
        // The queue counts the entry being written as well. A reader that falls this far behind is
        // cut off without a last event, which bounds the memory one stream can hold.
        if (queue.size() >= state->options.streamQueueLimit) {
            state->Log("stream of " + Described() + " closed: its reader is too slow");
            return Abort();
        }
        queue.push_back(std::move(bytes));
        if (!writing) WriteNext();
    }

    void WriteNext() {
        // Set until the write completes, so that Send only queues meanwhile: two async_write calls
        // on one stream must not overlap.
        writing = true;
        // A write that cannot finish within this time means the peer is gone.
        beast::get_lowest_layer(stream).expires_after(state->options.keepAliveInterval + state->options.requestTimeout);
        // The header is the first write, and not chunked itself.
        const net::const_buffer bytes = !queue.front() ? net::buffer(header)
                                        : chunked      ? net::buffer(*queue.front())
                                                       : Unchunked(*queue.front());
        net::async_write(stream, bytes, [self = this->shared_from_this()](beast::error_code error, std::size_t) {
            self->writing = false;
            if (error) return self->Abort();
            // Popped only now, because the write's buffer pointed into the front entry.
            self->queue.pop_front();
            if (!self->queue.empty()) return self->WriteNext();
            // Reached with the queue empty, so the last event and final chunk that Finish queued
            // have gone out.
            if (self->closing) self->CloseSocket();
        });
    }

    // Ends the stream after a last event (if any) and the end of the body.
    void Finish(const std::string& lastEvent) {
        if (closing) return;
        StopWatching();
        if (!lastEvent.empty()) SendChunk(lastEvent);
        if (chunked) Send(std::make_shared<const std::string>(lastChunk));
        closing = true;
        if (!writing) CloseSocket();
    }

    // Leaves queued events unsent. It may run more than once, say from a failed read and then a
    // failed write, since the steps it takes can be repeated.
    void Abort() {
        StopWatching();
        closing = true;
        CloseSocket();
    }

    void StopWatching() {
        keepAlive.cancel();
        expiry.cancel();
        // The exchange hands the id to one caller only, so this and the destructor cannot both
        // unsubscribe it. The job holds `state` and not the session, which may be gone when it
        // runs.
        if (const Core::SubscriptionId id = subscription.exchange(0); id != 0) {
            state->Work([state = state, id] { state->core.Unsubscribe(id); });
        }
    }

    void CloseSocket() {
        if (closed) return;
        closed = true;
        state->Leave(this);
        if constexpr (isTls<Stream>) {
            // Gives the TLS closing handshake one second, so a silent peer cannot hold the
            // session; the socket is closed whatever its result.
            beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(1));
            stream.async_shutdown([self = this->shared_from_this()](beast::error_code) {
                beast::get_lowest_layer(self->stream).close();
            });
        } else {
            beast::error_code ignored;
            beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_both, ignored);
            beast::get_lowest_layer(stream).close();
        }
    }

    std::shared_ptr<SharedState> state;
    Stream stream;
    std::shared_ptr<ConnectionSlot> connectionSlot;
    // Not used by the methods: held so that it is released when the session is destroyed.
    std::shared_ptr<void> streamSlot;
    const StreamSpec spec;
    const bool chunked;
    std::string header;
    net::steady_timer keepAlive;
    net::steady_timer expiry;
    std::array<char, 512> incoming;
    std::deque<SharedText> queue;                       // chunks, some shared with other streams; empty: the header
    std::atomic<Core::SubscriptionId> subscription{0};  // set by the worker that subscribed
    Core::SharedJson last;
    bool sentFirst = false;
    bool writing = false;
    bool closing = false;
    bool closed = false;
};

}  // namespace

template <class Stream>
void StartStreamSession(std::shared_ptr<SharedState> state, Stream stream,
                        std::shared_ptr<ConnectionSlot> connectionSlot, std::shared_ptr<void> streamSlot,
                        StreamSpec spec, bool chunked) {
    std::make_shared<StreamSession<Stream>>(std::move(state), std::move(stream), std::move(connectionSlot),
                                            std::move(streamSlot), std::move(spec), chunked)
        ->Start();
}

// The template is defined in this source file, so the two stream types it is used with are
// instantiated here for other files to link to.
template void StartStreamSession<PlainStream>(std::shared_ptr<SharedState>, PlainStream,
                                              std::shared_ptr<ConnectionSlot>, std::shared_ptr<void>, StreamSpec, bool);
template void StartStreamSession<TlsStream>(std::shared_ptr<SharedState>, TlsStream, std::shared_ptr<ConnectionSlot>,
                                            std::shared_ptr<void>, StreamSpec, bool);

}  // namespace Server
