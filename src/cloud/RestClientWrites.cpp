// The REST client's writes: one at a time, oldest first, as the changes they make (one
// PATCH) or else as conditional writes merged on conflict; kept in the profile until the
// backend confirms or refuses them.
#include "cloud/RestAnswers.h"
#include "cloud/RestClient.h"
#include "cloud/WritePatch.h"

namespace Cloud {
namespace {

constexpr int conditionalAttempts = 16;

}  // namespace

const PendingWrite* RestClient::NextWrite() const {
    if (sessionPending) return nullptr;
    for (const PendingWrite& write : writes.All())
        if (!write.forKeptSession && write.userId == userId) return &write;
    return nullptr;
}

HttpCall RestClient::WriteCall(const PendingWrite& write, const JsonText& value) const {
    HttpCall call = Call("PUT", DatabaseUrl(write.path));
    call.headers.push_back("Content-Type: application/json");
    // Sent again after a lost answer, the write is recognised instead of done twice.
    call.headers.push_back("X-Write-Id: " + write.writeId);
    call.body = value.value_or("null");
    return call;
}

// Answered, for a write that sent `sent`: when no answer came, the backend may have done it.
bool RestClient::WriteAnswered(uint64_t id, const HttpAnswer& answer, const JsonText& sent) {
    if (!answer.Answered() && Find(id)) {
        writes.MarkUnanswered(id, sent);
        if (profileChanged) profileChanged();
    }
    return Answered(id, answer);
}

const PendingWrite* RestClient::Find(uint64_t id) const {
    for (const PendingWrite& write : writes.All())
        if (write.id == id) return &write;
    return nullptr;
}

void RestClient::PumpWrites() {
    if (writeInFlight || writeWaiting) return;
    const PendingWrite* next = NextWrite();
    if (!next) return;
    writeInFlight = true;
    if (SendPatch(*next)) return;
    Step(*next, 0, std::nullopt);
}

// What a subscription of the path last delivered; none when none has yet.
std::optional<JsonText> RestClient::StreamValue(const std::string& path) const {
    for (const auto& [id, stream] : streams) {
        if (stream->path != path || stream->awaitingFirst) continue;
        return stream->polled ? stream->lastPolled : VisibleValue(stream->value);
    }
    return std::nullopt;
}

// The write as the changes it makes from its base, when a patch says all it means: one
// PATCH, no read first, counters added to whatever others stored. False: it merges.
bool RestClient::SendPatch(const PendingWrite& write) {
    // A value sent earlier whose answer never came is judged by the merging way.
    if (!write.base || write.unanswered || write.unansweredPatch || !PatchFitsPath(write.path, write.userId))
        return false;
    std::optional<WritePatch> patch = PatchOf(*write.base, write.value);
    if (!patch) return false;
    const uint64_t id = write.id;
    const std::string path = write.path;
    const JsonText base = *write.base;
    const std::optional<JsonText> streamed = StreamValue(path);
    if (patch->empty()) {
        FinishWrite(id, "", streamed.value_or(base), false);
        return true;
    }
    // The value and tag known for the path will be out of date; a later merge reads afresh.
    tags.erase(path);
    HttpCall call = Call("PATCH", DatabaseUrl(path) + "?print=silent");
    call.headers.push_back("Content-Type: application/json");
    std::string body = patch->dump();
    call.body = body;
    // A patch carries no write id, so one the server may have stored must never go again as
    // it is: it is kept as in doubt before it leaves, in case the game ends before its answer.
    writes.MarkUnansweredPatch(id, body);
    if (profileChanged) profileChanged();
    Request(std::move(call), true, [this, id, path, base, streamed, patch = std::move(*patch)](HttpAnswer answer) {
        if (!Answered(id, answer)) return;
        if (answer.status != 200 && answer.status != 204) {
            FinishWrite(id, RefusalOf(answer), std::nullopt);
            return;
        }
        // A silent answer says nothing of the value: what the subscription delivered
        // since the patch left holds it (or soon will); else the patch over what it
        // held then.
        const std::optional<JsonText> now = StreamValue(path);
        if (now && (!streamed || !SameJson(*now, *streamed))) {
            FinishWrite(id, "", *now, false);
            return;
        }
        FinishWrite(id, "", AppliedPatch(streamed.value_or(base), patch));
    });
    return true;
}

// One round of a conditional write: `current` is the backend's value and tag when known.
void RestClient::Step(const PendingWrite& write, int round, std::optional<TaggedValue> current) {
    const uint64_t id = write.id;
    const std::string path = write.path;
    // Never seen here: merged as if it started from nothing, so what it does not name stays.
    const JsonText base = write.base.value_or(JsonText());
    if (!current) {
        const auto known = tags.find(path);
        if (known != tags.end() && SameJson(known->second.value, base)) current = known->second;
    }
    if (!current) {
        HttpCall call = Call("GET", DatabaseUrl(path));
        call.headers.push_back("X-Firebase-ETag: true");
        Request(std::move(call), true, [this, id, path, round](HttpAnswer answer) {
            if (!Answered(id, answer)) return;
            if (answer.status != 200) {
                FinishWrite(id, RefusalOf(answer), std::nullopt);
                return;
            }
            TaggedValue now{BodyValue(answer), answer.etag};
            tags[path] = now;
            if (const PendingWrite* still = Find(id)) Step(*still, round, now);
        });
        return;
    }
    // A value this write sent earlier, whose answer never came, is there: it was done.
    // Merged again it would count its change twice.
    if (write.unanswered && SameJson(*write.unanswered, current->value)) {
        FinishWrite(id, "", current->value);
        return;
    }
    if (write.unansweredPatch) {
        const WritePatch sent = WritePatch::parse(*write.unansweredPatch, nullptr, false);
        if (sent.is_object() && ShowsPatch(current->value, base, sent)) {
            FinishWrite(id, "", current->value);
            return;
        }
        // Not done: merged from the value now, as it was never sent.
        writes.MarkUnansweredPatch(id, std::nullopt);
        if (profileChanged) profileChanged();
    }
    const JsonText target = ResolveWrite(base, write.value, current->value);
    if (SameJson(target, current->value)) {
        FinishWrite(id, "", target);
        return;
    }
    HttpCall call = WriteCall(write, target);
    call.headers.push_back("if-match: " + current->tag);
    Request(std::move(call), true, [this, id, path, round, target](HttpAnswer answer) {
        if (!WriteAnswered(id, answer, target)) return;
        if (answer.status == 200) {
            const JsonText stored = answer.body.empty() ? target : BodyValue(answer);
            tags[path] = TaggedValue{stored, answer.etag};
            FinishWrite(id, "", stored);
            return;
        }
        if (answer.status == 412) {
            TaggedValue now{BodyValue(answer), answer.etag};
            tags[path] = now;
            if (round + 1 >= conditionalAttempts) {
                FinishWrite(id, "the value at " + path + " kept changing while it was written; the write was not made",
                            std::nullopt);
                return;
            }
            if (const PendingWrite* still = Find(id)) Step(*still, round + 1, now);
            return;
        }
        FinishWrite(id, RefusalOf(answer), std::nullopt);
    });
}

// False when the backend could not take the write now: it waits and is tried again.
bool RestClient::Answered(uint64_t id, const HttpAnswer& answer) {
    if (!Find(id)) {
        writeInFlight = false;
        return false;
    }
    if (!Unreachable(answer) && !(answer.status == 401 && RefusalOf(answer) == ExpiredTokenRefusal)) return true;
    writeInFlight = false;
    if (Unreachable(answer)) ReportOffline(Failure(answer));
    writeWaiting = true;
    writePause = Longer(writePause);
    const uint64_t attempt = ++writeAttempt;
    net.After(writePause, [this, attempt] {
        if (attempt != writeAttempt) return;
        writeWaiting = false;
        PumpWrites();
    });
    return false;
}

// `stored`: what the backend now holds at the path, on success.
// `tellStreams`: the subscriptions of the path have not delivered `stored` yet.
void RestClient::FinishWrite(uint64_t id, const std::string& error, const std::optional<JsonText>& stored,
                             bool tellStreams) {
    const PendingWrite* write = Find(id);
    if (!write) return;
    const std::string path = write->path;
    writes.Remove(id);
    if (profileChanged) profileChanged();
    writeInFlight = false;
    writePause = milliseconds(0);
    if (stored && tellStreams) {
        // What the backend holds now reaches the subscriptions before the write's completion,
        // so the game never sees its own write undone while the stream's echo is on its way.
        for (auto& [sid, stream] : streams) {
            if (stream->path != path || stream->awaitingFirst) continue;
            if (stream->polled) stream->lastPolled = *stored;
            Deliver(*stream, *stored);
        }
    }
    const auto done = writesOfThisRun.find(id);
    if (done != writesOfThisRun.end()) {
        ToFrame(
            [this, path, stored, error, done = std::move(done->second)] { desk.Written(path, stored, error, done); });
        writesOfThisRun.erase(done);
    } else if (!error.empty()) {
        log.Error("an unsent write to " + path + " of an earlier run was refused: " + error);
    }
    StartAfterWrites();
    PumpWrites();
}

}  // namespace Cloud
