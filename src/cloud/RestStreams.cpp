// The rest transport's streams: a subscription is an event stream of its path, and push
// messages one more stream (id 0, no path) once the installation is registered.
//
// A stream holds the value its events build ("put" replaces at a path, "patch" merges) and
// delivers it, empty values dropped, after each change. One that breaks or stays silent
// longer than streamSilence opens again after a pause that grows while it keeps breaking,
// and at once when the backend is reached again; its first value then is delivered like any
// change. "cancel" (the account may no longer read the path) ends it with an error;
// "auth_revoked" and an expired token reopen it with a renewed token. Values reach the game
// on the frame thread, and only while it still holds the subscription.
#include "cloud/BackendJson.h"
#include "cloud/RestBackendImpl.h"
#include "cloud/RestAnswers.h"

namespace Cloud {

using namespace Rest;

// Captures the id and a copy of the value, not the stream, which may be erased before the frame
// runs this.
void RestBackend::Impl::Deliver(Stream& stream, const JsonText& value) {
    ToFrame([this, id = stream.id, value] { desk.Deliver(id, value); });
}

// Ends a subscription for good and destroys its Stream: a caller holding a reference to it must
// not use it afterwards. An id that is already gone is ignored.
void RestBackend::Impl::EndStream(SubscriptionId id, const std::string& error) {
    const auto found = streams.find(id);
    if (found == streams.end()) return;
    if (found->second->open) net.Cancel(found->second->transfer);
    streams.erase(found);
    ToFrame([this, id, error] { desk.End(id, error); });
}

// The stream is looked up inside the task, since it may be unsubscribed during the wait for the
// session. If several starts were queued, the first opens the stream and the others find it open
// and return.
void RestBackend::Impl::Start(SubscriptionId id) {
    WhenSessionReady([this, id] {
        const auto found = streams.find(id);
        if (found == streams.end() || found->second->open) return;
        Stream& stream = *found->second;
        // Outdates a Reopen timer still pending from an earlier break.
        ++stream.attempt;
        // Remembered so that a later refusal can be matched with the token that caused it; the
        // session may have a newer one by then.
        stream.token = session.IdToken();
        // Half an event left over from the broken connection must not run into the first bytes of
        // the new one, and the value is built afresh from the new stream's events.
        stream.parser = Common::EventStreamParser();
        stream.value = Json();
        stream.awaitingFirst = true;
        std::string url = stream.path.empty()
                              ? options.address + "/push/v1/messages?token=" + PercentEncoded(pushToken.value_or(""))
                              : DatabaseUrl(stream.path);
        HttpCall call = Call("GET", url);
        call.headers.push_back("Accept: text/event-stream");
        if (!stream.token.empty()) call.headers.push_back("Authorization: Bearer " + stream.token);
        stream.open = true;
        stream.transfer = net.Open(
            std::move(call), [this, id](std::string_view bytes) { StreamBytes(id, bytes); },
            [this, id](HttpAnswer answer) { StreamEnded(id, std::move(answer)); }, options.streamSilence);
    });
}

void RestBackend::Impl::Reopen(SubscriptionId id, uint64_t attempt) {
    const auto found = streams.find(id);
    if (found == streams.end() || found->second->open || found->second->attempt != attempt) return;
    Start(id);
}

// One chunk may complete several events or none; the parser keeps the rest. An event can end or
// close the stream, so it is looked up again before each one instead of keeping a reference across
// the loop.
void RestBackend::Impl::StreamBytes(SubscriptionId id, std::string_view bytes) {
    auto found = streams.find(id);
    if (found == streams.end()) return;
    bool ok = true;
    const std::vector<Common::StreamEvent> events = found->second->parser.Feed(bytes, ok);
    for (const Common::StreamEvent& event : events) {
        found = streams.find(id);
        if (found == streams.end() || !found->second->open) return;
        Event(*found->second, event);
    }
    found = streams.find(id);
    // Events completed before the overlong one have been applied by now. The transfer is cancelled
    // first because Closed only records the break and arms the reopening.
    if (!ok && found != streams.end() && found->second->open) {
        net.Cancel(found->second->transfer);
        Closed(*found->second, "an event of the stream was too long");
    }
}

// May erase `stream` (on "cancel"), so the caller must look it up again. On the push stream, known
// by its empty path, only "message" events count.
void RestBackend::Impl::Event(Stream& stream, const Common::StreamEvent& event) {
    if (event.name == "keep-alive") return;
    if (stream.path.empty()) {
        if (event.name != "message") return;
        stream.awaitingFirst = false;
        ToFrame([this, message = ParsePushMessage(event.data)] { desk.Message(message); });
        return;
    }
    if (event.name == "put" || event.name == "patch") {
        if (!ApplyStreamEvent(stream.value, event.name, event.data)) {
            log.Warning("the stream of " + stream.path + " sent an event that is no change; it is ignored");
            return;
        }
        stream.awaitingFirst = false;
        // Reset by a usable change, not by a mere connection: a stream that opens and breaks
        // before sending a value keeps lengthening its pause.
        stream.pause = milliseconds(0);
        Deliver(stream, VisibleValue(stream.value));
        return;
    }
    if (event.name == "cancel") {
        EndStream(stream.id, "the backend no longer lets this account read " + stream.path);
        return;
    }
    if (event.name == "auth_revoked") {
        net.Cancel(stream.transfer);
        // Needed before Start, which leaves an open stream alone.
        stream.open = false;
        // A token renewed away: the new one is there, or about to be.
        if (stream.token == session.IdToken()) Renew(stream.token);
        // Comes after Renew, which marks the session pending: the start then waits for the new
        // token instead of reopening with the revoked one.
        Start(stream.id);
    }
}

// Sorts the endings. An answer below 500 other than 200 is a refusal, and asking again would not
// help: a 403 ends the subscription. A 503, a lost connection or a 200 that simply finished goes
// to Closed and is opened again. A 401 for an expired token is the one refusal that is retried.
void RestBackend::Impl::StreamEnded(SubscriptionId id, HttpAnswer answer) {
    const auto found = streams.find(id);
    if (found == streams.end()) return;
    Stream& stream = *found->second;
    stream.open = false;
    if (answer.Answered() && answer.status != 200 && answer.status < 500) {
        const std::string refusal = RefusalOf(answer);
        if (answer.status == 401 && refusal == expiredToken) {
            // Does nothing if the session already has a newer token; Start then uses that one.
            Renew(stream.token);
            Start(id);
            return;
        }
        EndStream(id, refusal);
        return;
    }
    if (answer.status != 200) Reached(answer);
    Closed(stream, answer.error.empty() ? RefusalOf(answer) : answer.error);
}

// Expects the transfer to be over or cancelled already. The stream stays in the map, closed, until
// its timer or another Start opens it.
void RestBackend::Impl::Closed(Stream& stream, const std::string& why) {
    stream.open = false;
    stream.pause = Longer(stream.pause, options);
    const std::string what = stream.path.empty() ? std::string("push messages") : stream.path;
    log.Info("the stream of " + what + " ended (" + why + "); it opens again in " +
             std::to_string(stream.pause.count()) + " ms");
    // Passed to the timer so that it acts only if no other start has happened since this break.
    const uint64_t attempt = stream.attempt;
    stream.awaitingFirst = true;
    net.After(stream.pause, [this, id = stream.id, attempt] { Reopen(id, attempt); });
}

// True while an open subscription still owes its first value. Streams waiting out a pause do not
// count, so being offline does not read as busy for long; nor does the push stream, which may have
// no message to send.
bool RestBackend::Impl::Busy() const {
    for (const auto& [id, stream] : streams)
        if (stream->open && stream->awaitingFirst && !stream->path.empty()) return true;
    return false;
}

// The id is returned at once, while the stream is made in the posted task. An empty path is
// therefore refused through the frame, under an id like any other error.
Backend::SubscriptionId RestBackend::Subscribe(const std::string& path, Done<ValueResult> onValue) {
    const SubscriptionId id = impl->desk.Open(path, std::move(onValue));
    impl->net.Post([impl = impl.get(), id, path] {
        if (path.empty()) {
            impl->ToFrame([impl, id] { impl->desk.End(id, "a subscription needs a path"); });
            return;
        }
        auto stream = std::make_unique<Stream>();
        stream->id = id;
        stream->path = path;
        impl->streams.emplace(id, std::move(stream));
        impl->Start(id);
    });
    return id;
}

// The desk forgets the id first, so values already on their way to the frame find no subscription.
// The stream itself may be gone already if it ended with an error.
void RestBackend::Unsubscribe(SubscriptionId id) {
    impl->desk.Close(id);
    impl->net.Post([impl = impl.get(), id] {
        const auto found = impl->streams.find(id);
        if (found == impl->streams.end()) return;
        if (found->second->open) impl->net.Cancel(found->second->transfer);
        impl->streams.erase(found);
    });
}

void RestBackend::RegisterInstallation(Done<TokenResult> done) {
    impl->net.Post([impl = impl.get(), done = std::move(done)]() mutable {
        impl->Request(impl->JsonCall("POST", impl->options.address + "/push/v1/register",
                                     Json{{"installation", impl->options.installationId}}),
                      true, [impl, done = std::move(done)](HttpAnswer answer) mutable {
                          const std::string token = TextField(ParseBody(answer), "token");
                          if (answer.status != 200 || token.empty()) {
                              impl->Complete(std::move(done), TokenResult{impl->Failure(answer), ""});
                              return;
                          }
                          // pushToken starts without a value, which differs from any token, so the
                          // first registration opens the push stream. The same token again leaves
                          // the running stream alone.
                          if (impl->pushToken != token) {
                              impl->pushToken = token;
                              // The old push stream was opened with the former token in its URL,
                              // so it goes. It must also be erased before the new one is added,
                              // since emplace does not replace an entry that already has id 0.
                              for (auto it = impl->streams.begin(); it != impl->streams.end();) {
                                  if (!it->second->path.empty()) {
                                      ++it;
                                      continue;
                                  }
                                  if (it->second->open) impl->net.Cancel(it->second->transfer);
                                  it = impl->streams.erase(it);
                              }
                              auto stream = std::make_unique<Stream>();
                              stream->id = 0;
                              impl->streams.emplace(0, std::move(stream));
                              impl->Start(0);
                          }
                          impl->Complete(std::move(done), TokenResult{"", token});
                      });
    });
}

void RestBackend::SetMessageHandler(std::function<void(const PushMessage&)> handler) {
    impl->desk.SetMessageHandler(std::move(handler));
}

}  // namespace Cloud
