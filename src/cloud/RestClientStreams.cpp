// The REST client's event streams: one a subscription and one for push messages,
// each opened again after a failure or a silence, with growing pauses.
#include "cloud/BackendJson.h"
#include "cloud/RestAnswers.h"
#include "cloud/RestClient.h"

namespace Cloud {

void RestClient::Deliver(Stream& stream, const JsonText& value) {
    ToFrame([this, id = stream.id, value] { desk.Deliver(id, value); });
}

void RestClient::EndStream(SubscriptionId id, const std::string& error) {
    const auto found = streams.find(id);
    if (found == streams.end()) return;
    if (found->second->open) net.Cancel(found->second->transfer);
    streams.erase(found);
    ToFrame([this, id, error] { desk.End(id, error); });
}

void RestClient::Start(SubscriptionId id) {
    WhenSessionReady([this, id] {
        const auto found = streams.find(id);
        if (found == streams.end() || found->second->open) return;
        Stream& stream = *found->second;
        ++stream.attempt;
        stream.waitingForWrite = AwaitsWrite(stream);
        if (stream.waitingForWrite) return;
        if (!stream.path.empty() && options.streamLimit > 0 && DatabaseStreamsOpen() >= options.streamLimit) {
            Poll(id);
            return;
        }
        stream.polled = false;
        stream.token = session.IdToken();
        stream.parser = Common::EventStreamParser();
        stream.value = Json();
        stream.awaitingFirst = true;
        const std::string url =
            stream.path.empty() ? options.address + "/push/v1/messages?token=" + PercentEncoded(pushToken.value_or(""))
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

void RestClient::Reopen(SubscriptionId id, uint64_t attempt) {
    const auto found = streams.find(id);
    if (found == streams.end() || found->second->open || found->second->attempt != attempt) return;
    Start(id);
}

void RestClient::StreamBytes(SubscriptionId id, std::string_view bytes) {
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
    if (!ok && found != streams.end() && found->second->open) {
        net.Cancel(found->second->transfer);
        Closed(*found->second, "an event of the stream was too long");
    }
}

void RestClient::Event(Stream& stream, const Common::StreamEvent& event) {
    if (event.name == "keep-alive") return;
    if (stream.path.empty()) {
        if (event.name != "message") return;
        stream.awaitingFirst = false;
        stream.pause = milliseconds(0);
        ToFrame([this, message = ParsePushMessage(event.data)] { desk.Message(message); });
        return;
    }
    if (event.name == "put" || event.name == "patch") {
        const PendingWrite* sending = writeInFlight ? NextWrite() : nullptr;
        if (stream.awaitingFirst && sending && sending->path == stream.path) {
            // A first value that comes while this account's write of the path is on its way
            // may be from before the write was stored: taken for what the write left, the
            // next save would make its changes again. The stream starts again once it is in.
            net.Cancel(stream.transfer);
            stream.open = false;
            stream.afterWrite = sending->id;
            stream.waitingForWrite = true;
            return;
        }
        if (!ApplyStreamEvent(stream.value, event.name, event.data)) {
            log.Warning("the stream of " + stream.path + " sent an event that is no change; it is ignored");
            return;
        }
        stream.awaitingFirst = false;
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
        stream.open = false;
        // A token renewed away: the new one is there, or about to be.
        if (stream.token == session.IdToken()) Renew(stream.token);
        Start(stream.id);
    }
}

void RestClient::StreamEnded(SubscriptionId id, HttpAnswer answer) {
    const auto found = streams.find(id);
    if (found == streams.end()) return;
    Stream& stream = *found->second;
    stream.open = false;
    if (answer.Answered() && answer.status != 200 && answer.status < 500) {
        const std::string refusal = RefusalOf(answer);
        if (answer.status == 401 && refusal == ExpiredTokenRefusal) {
            Renew(stream.token);
            Start(id);
            return;
        }
        if (stream.path.empty()) {
            // The push stream has no subscriber to tell; it waits for the next registration.
            log.Warning("the push message stream was refused: " + refusal);
            streams.erase(found);
            return;
        }
        EndStream(id, refusal);
        return;
    }
    if (answer.status != 200) Reached(answer);
    Closed(stream, !answer.error.empty()  ? answer.error
                   : answer.status == 200 ? "the server ended it"
                                          : RefusalOf(answer));
}

// The stream broke; it is opened again after a pause that grows while it keeps breaking.
void RestClient::Closed(Stream& stream, const std::string& why) {
    stream.open = false;
    stream.pause = Longer(stream.pause);
    const std::string what = stream.path.empty() ? std::string("push messages") : stream.path;
    log.Info("the stream of " + what + " ended (" + why + "); it opens again in " +
             std::to_string(stream.pause.count()) + " ms");
    const uint64_t attempt = stream.attempt;
    stream.awaitingFirst = true;
    net.After(stream.pause, [this, id = stream.id, attempt] { Reopen(id, attempt); });
}

bool RestClient::AwaitingFirstValues() const {
    for (const auto& [id, stream] : streams)
        if (stream->open && stream->awaitingFirst && !stream->path.empty()) return true;
    return false;
}

size_t RestClient::DatabaseStreamsOpen() const {
    size_t open = 0;
    for (const auto& [id, stream] : streams)
        if (stream->open && !stream->path.empty()) ++open;
    return open;
}

// A subscription beyond the streams' limit: its value read once, and again after a pause,
// when it is opened as a stream if one has closed meanwhile.
void RestClient::Poll(SubscriptionId id) {
    const auto found = streams.find(id);
    if (found == streams.end()) return;
    Stream& stream = *found->second;
    stream.polled = true;
    const uint64_t attempt = stream.attempt;
    Request(Call("GET", DatabaseUrl(stream.path)), true, [this, id, attempt](HttpAnswer answer) {
        const auto found = streams.find(id);
        if (found == streams.end() || found->second->open || found->second->attempt != attempt) return;
        Stream& stream = *found->second;
        if (answer.status == 200) {
            const JsonText value = BodyValue(answer);
            if (stream.awaitingFirst || !SameJson(value, stream.lastPolled)) {
                stream.awaitingFirst = false;
                stream.lastPolled = value;
                Deliver(stream, value);
            }
        } else if (answer.Answered() && answer.status < 500) {
            EndStream(id, RefusalOf(answer));
            return;
        }
        net.After(options.pollInterval, [this, id, attempt] { Reopen(id, attempt); });
    });
}

// Writes are sent in the order made, so the one a subscription waits for is answered once it
// has left the queue; one of an account signed out since holds nothing up.
bool RestClient::AwaitsWrite(const Stream& stream) const {
    if (stream.afterWrite == 0) return false;
    const PendingWrite* write = Find(stream.afterWrite);
    return write && write->userId == userId;
}

void RestClient::StartAfterWrites() {
    std::vector<SubscriptionId> ready;
    for (const auto& [id, stream] : streams)
        if (stream->waitingForWrite && !AwaitsWrite(*stream)) ready.push_back(id);
    for (const SubscriptionId id : ready) Start(id);
}

void RestClient::OpenPushStream() {
    const auto old = streams.find(0);
    if (old != streams.end()) {
        if (old->second->open) net.Cancel(old->second->transfer);
        streams.erase(old);
    }
    auto stream = std::make_unique<Stream>();
    stream->id = 0;
    streams.emplace(0, std::move(stream));
    Start(0);
}

}  // namespace Cloud
