// The rest transport's write queue.
//
// Writes wait in the profile (PendingWrites) in the order made and go out one at a time, for
// the session's own account only. Each is a conditional write (if-match on the ETag of the
// value it was merged with): the backend's value is read when its tag is not known, the
// write merged with it (ResolveWrite, from the base this device saw), and a 412 starts a
// new round on the value it brings, up to conditionalAttempts rounds. Each write carries its
// own id (X-Write-Id), so one sent again after a lost answer is recognised by the backend;
// a value sent without hearing back that the backend now holds counts as done instead of
// being merged in twice. A backend out of reach, or a token that ran out, pauses the queue
// (growing pauses) until it answers again. The value stored reaches the subscriptions of its
// path before the write's completion, so the game never sees its own write undone.
#include "cloud/RestBackendImpl.h"

namespace Cloud {
namespace {

constexpr int conditionalAttempts = 16;

}  // namespace

using namespace Rest;

const PendingWrite* RestBackend::Impl::NextWrite() const {
    if (sessionPending) return nullptr;
    for (const PendingWrite& write : writes.All())
        if (!write.forKeptSession && write.userId == userId) return &write;
    return nullptr;
}

void RestBackend::Impl::PumpWrites() {
    if (writeInFlight || writeWaiting) return;
    const PendingWrite* next = NextWrite();
    if (!next) return;
    writeInFlight = true;
    Step(*next, 0, std::nullopt);
}

void RestBackend::Impl::Step(const PendingWrite& write, int round, std::optional<TaggedValue> current) {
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
            const JsonText stored = StoredValue(answer, target);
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

HttpCall RestBackend::Impl::WriteCall(const PendingWrite& write, const JsonText& value) const {
    HttpCall call = Call("PUT", DatabaseUrl(write.path));
    call.headers.push_back("Content-Type: application/json");
    // Sent again after a lost answer, the write is recognised instead of done twice.
    call.headers.push_back("X-Write-Id: " + write.writeId);
    call.body = value.value_or("null");
    return call;
}

bool RestBackend::Impl::WriteAnswered(uint64_t id, const HttpAnswer& answer, const JsonText& sent) {
    if (!answer.Answered() && Find(id)) writes.MarkUnanswered(id, sent);
    return Answered(id, answer);
}

const PendingWrite* RestBackend::Impl::Find(uint64_t id) const {
    for (const PendingWrite& write : writes.All())
        if (write.id == id) return &write;
    return nullptr;
}

bool RestBackend::Impl::Answered(uint64_t id, const HttpAnswer& answer) {
    if (!Find(id)) {
        writeInFlight = false;
        return false;
    }
    if (!Unreachable(answer) && !(answer.status == 401 && RefusalOf(answer) == expiredToken)) return true;
    writeInFlight = false;
    if (Unreachable(answer)) ReportOffline(Failure(answer));
    writeWaiting = true;
    writePause = Longer(writePause, options);
    const uint64_t attempt = ++writeAttempt;
    net.After(writePause, [this, attempt] {
        if (attempt != writeAttempt) return;
        writeWaiting = false;
        PumpWrites();
    });
    return false;
}

void RestBackend::Impl::FinishWrite(uint64_t id, const std::string& error, const std::optional<JsonText>& stored) {
    const PendingWrite* write = Find(id);
    if (!write) return;
    const std::string path = write->path;
    writes.Remove(id);
    writeInFlight = false;
    writePause = milliseconds(0);
    if (stored) {
        // What the backend holds now reaches the subscriptions before the write's completion,
        // so the game never sees its own write undone while the stream's echo is on its way.
        for (auto& [sid, stream] : streams) {
            if (stream->path == path && !stream->awaitingFirst) Deliver(*stream, *stored);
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
    PumpWrites();
}

void RestBackend::Set(const std::string& path, const std::string& json, Done<BackendStatus> done) {
    std::optional<DeliveryDesk::NewWrite> made = impl->desk.Take(path, json);
    if (!made) {
        impl->Complete(std::move(done), BackendStatus{DeliveryDesk::notJson});
        return;
    }
    impl->net.Post([impl = impl.get(), path, made = std::move(*made), done = std::move(done)]() mutable {
        PendingWrite write;
        write.userId = impl->userId;
        write.forKeptSession = impl->restoring;
        write.path = path;
        write.value = std::move(made.value);
        write.base = std::move(made.base);
        const uint64_t id = impl->writes.Push(std::move(write));
        impl->writesOfThisRun[id] = std::move(done);
        impl->PumpWrites();
    });
}

}  // namespace Cloud
