#include "cloud/RestBackend.h"

#include <curl/curl.h>

#include <algorithm>
#include <deque>
#include <future>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "cloud/BackendJson.h"
#include "cloud/HttpTransfers.h"
#include "cloud/JsonMerge.h"
#include "cloud/PendingWrites.h"
#include "cloud/SessionKeeper.h"
#include "cloud/UploadFile.h"
#include "cloud/WriteBases.h"
#include "common/EmptyValues.h"
#include "common/EventStreamParser.h"
#include "engine/CompletionQueue.h"
#include "engine/Log.h"

namespace Cloud {
namespace {

using Json = nlohmann::json;
using Task = std::function<void()>;
using std::chrono::milliseconds;

constexpr const char* expiredToken = "Auth token is expired";
constexpr int conditionalAttempts = 16;

std::string Escape(const std::string& text) {
    char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
    if (!escaped) return {};
    std::string out = escaped;
    curl_free(escaped);
    return out;
}

Json ParseBody(const HttpAnswer& answer) { return Json::parse(answer.body, nullptr, false); }

// The server's own words for a refusal: {"error": "text"} or {"error": {"message": "text"}}.
std::string Refusal(const HttpAnswer& answer) {
    const Json body = ParseBody(answer);
    if (body.is_object() && body.contains("error")) {
        const Json& error = body["error"];
        if (error.is_string()) return error.get<std::string>();
        if (error.is_object() && error.contains("message") && error["message"].is_string()) {
            return error["message"].get<std::string>();
        }
    }
    return "the backend answered HTTP status " + std::to_string(answer.status);
}

// Whether the backend cannot take the request now but may later (offline, a fault, busy).
bool Unreachable(const HttpAnswer& answer) { return !answer.Answered() || answer.status >= 500; }

JsonText BodyValue(const HttpAnswer& answer) { return CanonicalJson(answer.body); }

std::string TextField(const Json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

int64_t SecondsField(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) return 0;
    const Json& value = object[key];
    if (value.is_number()) return value.get<int64_t>();
    if (!value.is_string()) return 0;
    try {
        return std::stoll(value.get<std::string>());
    } catch (...) {
        return 0;
    }
}

// An event's change, applied to the value the stream holds.
bool ApplyEvent(Json& value, const std::string& name, const std::string& dataText) {
    const Json data = Json::parse(dataText, nullptr, false);
    if (!data.is_object() || !data.contains("path") || !data["path"].is_string() || !data.contains("data")) return false;
    Json* node = &value;
    const std::string path = data["path"].get<std::string>();
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            if (!node->is_object()) *node = Json::object();
            node = &(*node)[path.substr(start, end - start)];
        }
        start = end + 1;
    }
    const Json& change = data["data"];
    if (name == "put") {
        *node = change;
        return true;
    }
    if (!change.is_object()) return false;
    if (!node->is_object()) *node = Json::object();
    for (const auto& [key, child] : change.items()) {
        if (child.is_null()) {
            node->erase(key);
        } else {
            (*node)[key] = child;
        }
    }
    return true;
}

JsonText Visible(Json value) {
    if (Common::DropEmptyValues(value)) return std::nullopt;
    return value.dump();
}

struct Stream {
    Backend::SubscriptionId id = 0;
    std::string path;  // empty: the push message stream
    std::shared_ptr<Backend::Done<ValueResult>> onValue;
    HttpTransfers::Id transfer = 0;
    bool open = false;
    bool awaitingFirst = true;
    uint64_t attempt = 0;  // a reopening timer only acts on the attempt it was set for
    milliseconds pause{0};
    std::string token;  // the id token it was opened with
    Common::EventStreamParser parser;
    Json value;
};

struct TaggedValue {
    JsonText value;
    std::string tag;
};

}  // namespace

struct RestBackend::Impl {
    RestBackendOptions options;
    Engine::CompletionQueue& queue;
    Engine::Log& log;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    // Frame thread only.
    std::optional<BackendUser> user;
    std::set<SubscriptionId> active;
    std::function<void(const PushMessage&)> messageHandler;
    SubscriptionId nextId = 1;
    WriteBases bases;

    // Network thread only.
    SessionKeeper session;
    std::string userId;            // of the session; empty: anonymous
    bool sessionPending = false;   // a restore or a renewal is under way
    bool restoring = false;
    bool renewing = false;
    uint64_t sessionGeneration = 0;
    uint64_t renewalGeneration = 0;
    milliseconds sessionPause{0};
    std::deque<Task> waitingForSession;
    std::map<SubscriptionId, std::unique_ptr<Stream>> streams;
    std::optional<std::string> pushToken;
    PendingWrites writes;
    std::map<uint64_t, Done<BackendStatus>> writesOfThisRun;
    std::map<std::string, TaggedValue> tags;
    bool writeInFlight = false;
    uint64_t writeAttempt = 0;  // a retry timer only acts on the attempt it was set for
    bool writeWaiting = false;  // paused until the backend answers again
    milliseconds writePause{0};
    bool reportedOffline = false;

    HttpTransfers net;  // last: its thread stops before the rest goes

    Impl(RestBackendOptions given, Engine::CompletionQueue& queue, Engine::Log& log)
        : options(std::move(given)),
          queue(queue),
          log(log),
          session(options.profileFolder, log),
          writes(options.profileFolder, log) {}

    // ---- threads ----
    void ToFrame(Task step) {
        queue.Post([alive = alive, step = std::move(step)] {
            if (*alive) step();
        });
    }
    template <class R>
    void Complete(Done<R> done, R result) {
        if (!done) return;
        ToFrame([done = std::move(done), result = std::move(result)] { done(result); });
    }

    // ---- requests ----
    std::string DatabaseUrl(const std::string& path) const {
        std::string url = options.address;
        size_t start = 0;
        while (start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            if (end > start) {
                url += '/';
                url += Escape(path.substr(start, end - start));
            }
            start = end + 1;
        }
        if (path.empty()) url += "/";
        return url + ".json";
    }
    std::string Unreached(const HttpAnswer& answer) const {
        return "cannot reach the backend at " + options.address + ": " + answer.error;
    }
    std::string Failure(const HttpAnswer& answer) const {
        return answer.Answered() ? Refusal(answer) : Unreached(answer);
    }
    HttpCall Call(std::string method, std::string url) const {
        HttpCall call;
        call.method = std::move(method);
        call.url = std::move(url);
        call.timeout = options.requestTimeout;
        return call;
    }
    HttpCall JsonCall(std::string method, std::string url, const Json& body) const {
        HttpCall call = Call(std::move(method), std::move(url));
        call.headers.push_back("Content-Type: application/json");
        call.body = body.dump();
        return call;
    }

    void WhenSessionReady(Task task) {
        if (sessionPending) {
            waitingForSession.push_back(std::move(task));
        } else {
            task();
        }
    }
    void SessionReady() {
        sessionPending = false;
        std::deque<Task> ready;
        ready.swap(waitingForSession);
        for (Task& task : ready) task();
        PumpWrites();
    }

    // Sends with the session's token (once it is there); an expired token is renewed and the
    // request sent once more.
    void Request(HttpCall call, bool signedIn, HttpTransfers::Done done, bool again = false) {
        if (!signedIn) {
            net.Send(std::move(call), [this, done = std::move(done)](HttpAnswer answer) {
                Reached(answer);
                done(std::move(answer));
            });
            return;
        }
        WhenSessionReady([this, call = std::move(call), done = std::move(done), again]() mutable {
            const std::string token = session.IdToken();
            HttpCall sent = call;
            if (!token.empty()) sent.headers.push_back("Authorization: Bearer " + token);
            net.Send(std::move(sent), [this, call = std::move(call), done = std::move(done), again,
                                       token](HttpAnswer answer) mutable {
                Reached(answer);
                if (!again && answer.status == 401 && Refusal(answer) == expiredToken) {
                    Renew(token);
                    Request(std::move(call), true, std::move(done), true);
                    return;
                }
                done(std::move(answer));
            });
        });
    }

    // The backend answered: what waits for it to come back goes now.
    void Reached(const HttpAnswer& answer) {
        if (Unreachable(answer)) return;
        if (reportedOffline) {
            reportedOffline = false;
            log.Info("the backend at " + options.address + " answers again");
        }
        if (writeWaiting) {
            writeWaiting = false;
            ++writeAttempt;
            net.Post([this] { PumpWrites(); });
        }
        for (auto& [id, stream] : streams) {
            if (stream->open || !stream->awaitingFirst) continue;
            // A stream pausing before it reopens.
            stream->pause = options.firstRetry;
            const uint64_t attempt = ++stream->attempt;
            net.Post([this, id = id, attempt] { Reopen(id, attempt); });
        }
    }

    void ReportOffline(const std::string& why) {
        if (reportedOffline) return;
        reportedOffline = true;
        log.Warning(why + "; the game keeps playing and sends its writes when the backend answers again");
    }

    static milliseconds Longer(milliseconds pause, const RestBackendOptions& options) {
        if (pause.count() == 0) return options.firstRetry;
        return std::min(pause * 2, options.longestRetry);
    }

    // ---- session ----
    void BeginSession(const std::string& idToken, const std::string& refreshToken, int64_t seconds,
                      const std::string& id) {
        session.Begin(idToken, refreshToken);
        userId = id;
        sessionPause = milliseconds(0);
        // Renewed well before the token runs out: a quarter of its life, at most five minutes.
        const int64_t margin = std::min<int64_t>(300, std::max<int64_t>(1, seconds / 4));
        const uint64_t generation = ++renewalGeneration;
        net.After(std::chrono::seconds(std::max<int64_t>(1, seconds - margin)), [this, generation] {
            if (generation == renewalGeneration) Renew("");
        });
    }

    void EndSession() {
        session.End();
        userId.clear();
        ++renewalGeneration;
        ++sessionGeneration;
    }

    // Renews the session; `stale`: the token a request found expired (nothing to do when it
    // has been replaced already).
    void Renew(const std::string& stale) {
        if (!stale.empty() && stale != session.IdToken()) return;
        if (renewing || session.RefreshToken().empty()) return;
        renewing = true;
        sessionPending = true;
        const uint64_t generation = sessionGeneration;
        HttpCall call = Call("POST", options.address + "/v1/token");
        call.headers.push_back("Content-Type: application/x-www-form-urlencoded");
        call.body = "grant_type=refresh_token&refresh_token=" + Escape(session.RefreshToken());
        net.Send(std::move(call), [this, generation](HttpAnswer answer) {
            renewing = false;
            Reached(answer);
            if (generation != sessionGeneration) return;  // signed in or out meanwhile
            if (Unreachable(answer)) {
                // The old token may still do; try again later.
                sessionPause = Longer(sessionPause, options);
                net.After(sessionPause, [this, generation] {
                    if (generation == sessionGeneration) Renew("");
                });
                SessionReady();
                return;
            }
            const Json body = ParseBody(answer);
            if (answer.status != 200) {
                log.Error("the session ended (" + Refusal(answer) + "); sign in again");
                EndSession();
                SessionReady();
                return;
            }
            BeginSession(TextField(body, "id_token"), TextField(body, "refresh_token"), SecondsField(body, "expires_in"),
                         TextField(body, "user_id"));
            SessionReady();
        });
    }

    // The session an earlier run kept: renewed before anything is sent.
    void Restore() {
        const std::string kept = session.Kept();
        if (kept.empty()) return;
        sessionPending = true;
        restoring = true;
        const uint64_t generation = sessionGeneration;
        HttpCall call = Call("POST", options.address + "/v1/token");
        call.headers.push_back("Content-Type: application/x-www-form-urlencoded");
        call.body = "grant_type=refresh_token&refresh_token=" + Escape(kept);
        net.Send(std::move(call), [this, generation](HttpAnswer answer) {
            Reached(answer);
            if (generation != sessionGeneration) return;
            if (Unreachable(answer)) {
                ReportOffline(Unreached(answer));
                sessionPause = Longer(sessionPause, options);
                net.After(sessionPause, [this, generation] {
                    if (generation == sessionGeneration) Restore();
                });
                return;  // requests keep waiting for the session
            }
            const Json body = ParseBody(answer);
            restoring = false;
            if (answer.status != 200) {
                EndSession();
                DropWritesOfKeptSession();
                SessionReady();
                return;
            }
            BeginSession(TextField(body, "id_token"), TextField(body, "refresh_token"), SecondsField(body, "expires_in"),
                         TextField(body, "user_id"));
            writes.AssignKeptSession(userId);
            LookUpRestoredUser();
            SessionReady();
        });
    }

    void LookUpRestoredUser() {
        const std::string id = userId;
        Request(JsonCall("POST", options.address + "/v1/accounts:lookup", Json{{"idToken", session.IdToken()}}), false,
                [this, id](HttpAnswer answer) {
                    BackendUser restored{id, "", "", ""};
                    const Json body = ParseBody(answer);
                    if (answer.status == 200 && body.contains("users") && body["users"].is_array() &&
                        !body["users"].empty()) {
                        const Json& found = body["users"][0];
                        restored.email = TextField(found, "email");
                        restored.displayName = TextField(found, "displayName");
                        restored.photoUrl = TextField(found, "photoUrl");
                    }
                    ToFrame([this, restored] {
                        if (!user) user = restored;
                    });
                });
    }

    void DropWritesOfKeptSession() {
        std::vector<uint64_t> dropped;
        for (const PendingWrite& write : writes.All())
            if (write.forKeptSession) dropped.push_back(write.id);
        if (dropped.empty()) return;
        log.Warning("the kept session has ended; " + std::to_string(dropped.size()) +
                    " unsent writes of it are dropped");
        for (const uint64_t id : dropped) FinishWrite(id, "the session has ended; sign in again", std::nullopt);
    }

    void SignInWith(const std::string& action, Json body, Done<AuthResult> done) {
        Request(JsonCall("POST", options.address + "/v1/accounts:" + action, body), false,
                [this, done = std::move(done)](HttpAnswer answer) mutable {
                    if (!answer.Answered() || answer.status != 200) {
                        Complete(std::move(done), AuthResult{Failure(answer), false, std::nullopt});
                        return;
                    }
                    const Json reply = ParseBody(answer);
                    const std::string id = TextField(reply, "localId");
                    if (id.empty()) {
                        Complete(std::move(done), AuthResult{"the backend sent no account id", false, std::nullopt});
                        return;
                    }
                    ++sessionGeneration;
                    BeginSession(TextField(reply, "idToken"), TextField(reply, "refreshToken"),
                                 SecondsField(reply, "expiresIn"), id);
                    if (restoring) {
                        // A sign-in before the kept session came back: what was written meanwhile is this player's.
                        restoring = false;
                        writes.AssignKeptSession(id);
                    }
                    BackendUser who{id, TextField(reply, "email"), TextField(reply, "displayName"),
                                    TextField(reply, "photoUrl")};
                    ToFrame([this, done = std::move(done), who] {
                        if (!user || user->id != who.id) bases.Clear();
                        user = who;
                        if (done) done(AuthResult{"", false, who});
                    });
                    SessionReady();
                });
    }

    // ---- writes ----
    const PendingWrite* NextWrite() const {
        if (sessionPending) return nullptr;
        for (const PendingWrite& write : writes.All())
            if (!write.forKeptSession && write.userId == userId) return &write;
        return nullptr;
    }

    void PumpWrites() {
        if (writeInFlight || writeWaiting) return;
        const PendingWrite* next = NextWrite();
        if (!next) return;
        writeInFlight = true;
        Step(*next, 0, std::nullopt);
    }

    // One round of a conditional write: `current` is the backend's value and tag when known.
    void Step(const PendingWrite& write, int round, std::optional<TaggedValue> current) {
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
                    FinishWrite(id, Refusal(answer), std::nullopt);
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
            FinishWrite(id, Refusal(answer), std::nullopt);
        });
    }

    HttpCall WriteCall(const PendingWrite& write, const JsonText& value) const {
        HttpCall call = Call("PUT", DatabaseUrl(write.path));
        call.headers.push_back("Content-Type: application/json");
        // Sent again after a lost answer, the write is recognised instead of done twice.
        call.headers.push_back("X-Write-Id: " + write.writeId);
        call.body = value.value_or("null");
        return call;
    }

    // What a write's 200 says is stored: the value sent, or, for a write the backend had
    // done already, the value it holds now.
    static JsonText StoredValue(const HttpAnswer& answer, const JsonText& sent) {
        return answer.body.empty() ? sent : BodyValue(answer);
    }

    // Answered, for a write that sent `sent`: when no answer came, the backend may have done it.
    bool WriteAnswered(uint64_t id, const HttpAnswer& answer, const JsonText& sent) {
        if (!answer.Answered() && Find(id)) writes.MarkUnanswered(id, sent);
        return Answered(id, answer);
    }

    const PendingWrite* Find(uint64_t id) const {
        for (const PendingWrite& write : writes.All())
            if (write.id == id) return &write;
        return nullptr;
    }

    // False when the backend could not take the write now: it waits and is tried again.
    bool Answered(uint64_t id, const HttpAnswer& answer) {
        if (!Find(id)) {
            writeInFlight = false;
            return false;
        }
        if (!Unreachable(answer) && !(answer.status == 401 && Refusal(answer) == expiredToken)) return true;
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

    // `stored`: what the backend now holds at the path, on success.
    void FinishWrite(uint64_t id, const std::string& error, const std::optional<JsonText>& stored) {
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
            ToFrame([this, path, stored, error, done = std::move(done->second)] {
                bases.Confirmed(path, stored);
                if (done) done(BackendStatus{error});
            });
            writesOfThisRun.erase(done);
        } else if (!error.empty()) {
            log.Error("an unsent write to " + path + " of an earlier run was refused: " + error);
        }
        PumpWrites();
    }

    // ---- streams ----
    void Deliver(Stream& stream, const JsonText& value) {
        ToFrame([this, id = stream.id, path = stream.path, onValue = stream.onValue, value] {
            if (!active.count(id)) return;
            bases.Seen(path, value);
            if (*onValue) (*onValue)(ValueResult{"", value});
        });
    }

    void EndStream(SubscriptionId id, const std::string& error) {
        const auto found = streams.find(id);
        if (found == streams.end()) return;
        if (found->second->open) net.Cancel(found->second->transfer);
        auto onValue = found->second->onValue;
        streams.erase(found);
        ToFrame([this, id, onValue, error] {
            if (!active.erase(id)) return;
            if (*onValue) (*onValue)(ValueResult{error, std::nullopt});
        });
    }

    void Start(SubscriptionId id) {
        WhenSessionReady([this, id] {
            const auto found = streams.find(id);
            if (found == streams.end() || found->second->open) return;
            Stream& stream = *found->second;
            ++stream.attempt;
            stream.token = session.IdToken();
            stream.parser = Common::EventStreamParser();
            stream.value = Json();
            stream.awaitingFirst = true;
            std::string url = stream.path.empty()
                                  ? options.address + "/push/v1/messages?token=" + Escape(pushToken.value_or(""))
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

    void Reopen(SubscriptionId id, uint64_t attempt) {
        const auto found = streams.find(id);
        if (found == streams.end() || found->second->open || found->second->attempt != attempt) return;
        Start(id);
    }

    void StreamBytes(SubscriptionId id, std::string_view bytes) {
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

    void Event(Stream& stream, const Common::StreamEvent& event) {
        if (event.name == "keep-alive") return;
        if (stream.path.empty()) {
            if (event.name != "message") return;
            stream.awaitingFirst = false;
            ToFrame([this, message = ParsePushMessage(event.data)] {
                if (messageHandler) messageHandler(message);
            });
            return;
        }
        if (event.name == "put" || event.name == "patch") {
            if (!ApplyEvent(stream.value, event.name, event.data)) {
                log.Warning("the stream of " + stream.path + " sent an event that is no change; it is ignored");
                return;
            }
            stream.awaitingFirst = false;
            stream.pause = milliseconds(0);
            Deliver(stream, Visible(stream.value));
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

    void StreamEnded(SubscriptionId id, HttpAnswer answer) {
        const auto found = streams.find(id);
        if (found == streams.end()) return;
        Stream& stream = *found->second;
        stream.open = false;
        if (answer.Answered() && answer.status != 200 && answer.status < 500) {
            const std::string refusal = Refusal(answer);
            if (answer.status == 401 && refusal == expiredToken) {
                Renew(stream.token);
                Start(id);
                return;
            }
            EndStream(id, refusal);
            return;
        }
        if (answer.status != 200) Reached(answer);
        Closed(stream, answer.error.empty() ? Refusal(answer) : answer.error);
    }

    // The stream broke; it is opened again after a pause that grows while it keeps breaking.
    void Closed(Stream& stream, const std::string& why) {
        stream.open = false;
        stream.pause = Longer(stream.pause, options);
        const std::string what = stream.path.empty() ? std::string("push messages") : stream.path;
        log.Info("the stream of " + what + " ended (" + why + "); it opens again in " +
                 std::to_string(stream.pause.count()) + " ms");
        const uint64_t attempt = stream.attempt;
        stream.awaitingFirst = true;
        net.After(stream.pause, [this, id = stream.id, attempt] { Reopen(id, attempt); });
    }

    bool Busy() const {
        for (const auto& [id, stream] : streams)
            if (stream->open && stream->awaitingFirst && !stream->path.empty()) return true;
        return false;
    }
};

RestBackend::RestBackend(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

std::unique_ptr<RestBackend> RestBackend::Open(RestBackendOptions options, Engine::CompletionQueue& queue,
                                               Engine::Log& log, std::string& error) {
    while (options.address.ends_with('/')) options.address.pop_back();
    if (!options.address.starts_with("http://") && !options.address.starts_with("https://")) {
        error = "the backend address must start with http:// or https:// (got \"" + options.address + "\")";
        return nullptr;
    }
    if (!options.profileFolder.empty()) {
        std::error_code made;
        std::filesystem::create_directories(options.profileFolder, made);
        if (made) {
            error = "cannot make the profile folder " + options.profileFolder.string() + ": " + made.message();
            return nullptr;
        }
    }
    auto impl = std::make_unique<Impl>(std::move(options), queue, log);
    if (!impl->net.StartError().empty()) {
        error = impl->net.StartError();
        return nullptr;
    }
    Impl* raw = impl.get();
    raw->net.Post([raw] {
        raw->net.SetBusyCheck([raw] { return raw->Busy(); });
        raw->Restore();
        raw->PumpWrites();
    });
    return std::unique_ptr<RestBackend>(new RestBackend(std::move(impl)));
}

RestBackend::~RestBackend() {
    *impl->alive = false;
    impl->net.Stop();
}

void RestBackend::WaitForIdle() { impl->net.WaitForIdle(); }

std::optional<std::string> RestBackend::ReadNow(const std::string& path, std::string& error) {
    struct Read {
        std::optional<std::string> json;
        std::string error;
    };
    auto promise = std::make_shared<std::promise<Read>>();
    std::future<Read> future = promise->get_future();
    impl->net.Post([impl = impl.get(), path, promise] {
        impl->Request(impl->Call("GET", impl->DatabaseUrl(path)), true, [impl, path, promise](HttpAnswer answer) {
            if (answer.status != 200) {
                promise->set_value(Read{std::nullopt, "cannot read " + path + ": " + impl->Failure(answer)});
                return;
            }
            promise->set_value(Read{BodyValue(answer).value_or("null"), ""});
        });
    });
    if (future.wait_for(impl->options.requestTimeout * 2) != std::future_status::ready) {
        error = "cannot read " + path + ": the backend did not answer in time";
        return std::nullopt;
    }
    Read read = future.get();
    if (!read.json) error = std::move(read.error);
    return std::move(read.json);
}

void RestBackend::CreateAccount(const std::string& email, const std::string& password, Done<AuthResult> done) {
    impl->net.Post([impl = impl.get(), email, password, done = std::move(done)]() mutable {
        impl->SignInWith("signUp", Json{{"email", email}, {"password", password}, {"returnSecureToken", true}},
                         std::move(done));
    });
}

void RestBackend::SignIn(const std::string& email, const std::string& password, Done<AuthResult> done) {
    impl->net.Post([impl = impl.get(), email, password, done = std::move(done)]() mutable {
        impl->SignInWith("signInWithPassword",
                         Json{{"email", email}, {"password", password}, {"returnSecureToken", true}}, std::move(done));
    });
}

void RestBackend::SignInWithAccessToken(const std::string& provider, const std::string& accessToken,
                                        Done<AuthResult> done) {
    const std::string providerId = provider == "facebook" ? "facebook.com" : provider;
    impl->net.Post([impl = impl.get(), providerId, accessToken, done = std::move(done)]() mutable {
        const std::string postBody = "access_token=" + Escape(accessToken) + "&providerId=" + Escape(providerId);
        impl->SignInWith("signInWithIdp",
                         Json{{"postBody", postBody}, {"requestUri", "http://localhost"}, {"returnSecureToken", true}},
                         std::move(done));
    });
}

void RestBackend::AttachEmail(const std::string& currentPassword, const std::string& email, const std::string& password,
                              Done<AuthResult> done) {
    impl->net.Post([impl = impl.get(), currentPassword, email, password, done = std::move(done)]() mutable {
        impl->WhenSessionReady([impl, currentPassword, email, password, done = std::move(done)]() mutable {
            if (impl->session.IdToken().empty()) {
                impl->Complete(std::move(done), AuthResult{"sign in first", false, std::nullopt});
                return;
            }
            const Json body = {{"idToken", impl->session.IdToken()},
                               {"email", email},
                               {"password", password},
                               {"currentPassword", currentPassword},
                               {"returnSecureToken", false}};
            impl->Request(impl->JsonCall("POST", impl->options.address + "/v1/accounts:update", body), false,
                          [impl, done = std::move(done)](HttpAnswer answer) mutable {
                              const Json reply = ParseBody(answer);
                              const std::string id = TextField(reply, "localId");
                              if (!answer.Answered() || answer.status != 200 || id.empty()) {
                                  std::string why = impl->Failure(answer);
                                  if (why.starts_with("EMAIL_EXISTS")) why = EmailTakenError;
                                  impl->Complete(std::move(done), AuthResult{why, false, std::nullopt});
                                  return;
                              }
                              BackendUser changed{id, TextField(reply, "email"), TextField(reply, "displayName"), ""};
                              impl->ToFrame([impl, done = std::move(done), changed]() mutable {
                                  if (impl->user && impl->user->id == changed.id) {
                                      changed.photoUrl = impl->user->photoUrl;
                                      impl->user = changed;
                                  }
                                  if (done) done(AuthResult{"", false, changed});
                              });
                          });
        });
    });
}

void RestBackend::RenewSession() {
    // Renewed a quarter of its life ahead anyway; this renews it now, as the game asks.
    impl->net.Post([impl = impl.get()] { impl->Renew(""); });
}

void RestBackend::SignOut() {
    impl->user.reset();
    impl->bases.Clear();
    impl->net.Post([impl = impl.get()] {
        const std::string token = impl->session.IdToken();
        if (!token.empty()) {
            impl->Request(impl->JsonCall("POST", impl->options.address + "/v1/accounts:signOut", Json{{"idToken", token}}),
                          false, [](HttpAnswer) {});
        }
        impl->EndSession();
        if (impl->restoring) {
            impl->restoring = false;
            impl->DropWritesOfKeptSession();
        }
        impl->SessionReady();
    });
}

std::optional<BackendUser> RestBackend::CurrentUser() const { return impl->user; }

void RestBackend::Set(const std::string& path, const std::string& json, Done<BackendStatus> done) {
    bool valid = true;
    const JsonText mine = CanonicalJson(json, &valid);
    if (!valid) {
        impl->Complete(std::move(done), BackendStatus{"the value is not JSON"});
        return;
    }
    const std::optional<JsonText> base = impl->bases.Write(path, mine);
    impl->net.Post([impl = impl.get(), path, mine, base, done = std::move(done)]() mutable {
        PendingWrite write;
        write.userId = impl->userId;
        write.forKeptSession = impl->restoring;
        write.path = path;
        write.value = mine;
        write.base = base;
        const uint64_t id = impl->writes.Push(std::move(write));
        impl->writesOfThisRun[id] = std::move(done);
        impl->PumpWrites();
    });
}

void RestBackend::GetOnce(const std::string& path, Done<ValueResult> done) {
    impl->net.Post([impl = impl.get(), path, done = std::move(done)]() mutable {
        impl->Request(impl->Call("GET", impl->DatabaseUrl(path)), true,
                      [impl, path, done = std::move(done)](HttpAnswer answer) mutable {
                          if (answer.status != 200) {
                              impl->Complete(std::move(done), ValueResult{impl->Failure(answer), std::nullopt});
                              return;
                          }
                          impl->ToFrame([impl, path, value = BodyValue(answer), done = std::move(done)] {
                              impl->bases.Seen(path, value);
                              if (done) done(ValueResult{"", value});
                          });
                      });
    });
}

Backend::SubscriptionId RestBackend::Subscribe(const std::string& path, Done<ValueResult> onValue) {
    const SubscriptionId id = impl->nextId++;
    impl->active.insert(id);
    auto callback = std::make_shared<Done<ValueResult>>(std::move(onValue));
    impl->net.Post([impl = impl.get(), id, path, callback] {
        if (path.empty()) {
            impl->ToFrame([impl, id, callback] {
                if (impl->active.erase(id) && *callback) (*callback)(ValueResult{"a subscription needs a path", std::nullopt});
            });
            return;
        }
        auto stream = std::make_unique<Stream>();
        stream->id = id;
        stream->path = path;
        stream->onValue = callback;
        impl->streams.emplace(id, std::move(stream));
        impl->Start(id);
    });
    return id;
}

void RestBackend::Unsubscribe(SubscriptionId id) {
    impl->active.erase(id);
    impl->net.Post([impl = impl.get(), id] {
        const auto found = impl->streams.find(id);
        if (found == impl->streams.end()) return;
        if (found->second->open) impl->net.Cancel(found->second->transfer);
        impl->streams.erase(found);
    });
}

void RestBackend::QueryChildKeysEqual(const std::string& path, const std::string& field, const std::string& value,
                                      Done<KeysResult> done) {
    impl->net.Post([impl = impl.get(), path, field, value, done = std::move(done)]() mutable {
        const std::string url = impl->DatabaseUrl(path) + "?orderBy=" + Escape(Json(field).dump()) +
                                "&equalTo=" + Escape(Json(value).dump());
        impl->Request(impl->Call("GET", url), true, [impl, done = std::move(done)](HttpAnswer answer) mutable {
            if (answer.status != 200) {
                impl->Complete(std::move(done), KeysResult{impl->Failure(answer), {}});
                return;
            }
            const Json body = ParseBody(answer);
            KeysResult result;
            if (body.is_object()) {
                for (const auto& [key, unused] : body.items()) result.keys.push_back(key);
            } else if (!body.is_null()) {
                result.error = "the backend answered the search with something that is no list of keys";
            }
            std::sort(result.keys.begin(), result.keys.end());
            impl->Complete(std::move(done), std::move(result));
        });
    });
}

void RestBackend::Upload(const std::string& localFile, const std::string& objectName, Done<AddressResult> done) {
    impl->net.Post([impl = impl.get(), localFile, objectName, done = std::move(done)]() mutable {
        std::string error;
        std::optional<std::string> bytes = ReadUploadFile(localFile, error);
        if (!bytes) {
            impl->Complete(std::move(done), AddressResult{error, ""});
            return;
        }
        const std::string objects = impl->options.address + "/v0/b/" + Escape(impl->options.bucket) + "/o";
        HttpCall call = impl->Call("POST", objects + "?uploadType=media&name=" + Escape(objectName));
        call.headers.push_back("Content-Type: application/octet-stream");
        call.body = std::move(*bytes);
        impl->Request(std::move(call), true, [impl, objects, objectName, done = std::move(done)](HttpAnswer answer) mutable {
            const Json body = ParseBody(answer);
            const std::string token = TextField(body, "downloadTokens");
            if (answer.status != 200 || token.empty()) {
                impl->Complete(std::move(done), AddressResult{impl->Failure(answer), ""});
                return;
            }
            impl->Complete(std::move(done), AddressResult{"", objects + "/" + Escape(objectName) + "?token=" + Escape(token)});
        });
    });
}

void RestBackend::GetDownloadAddress(const std::string& objectName, Done<AddressResult> done) {
    impl->net.Post([impl = impl.get(), objectName, done = std::move(done)]() mutable {
        const std::string object =
            impl->options.address + "/v0/b/" + Escape(impl->options.bucket) + "/o/" + Escape(objectName);
        impl->Request(impl->Call("GET", object), true, [impl, object, done = std::move(done)](HttpAnswer answer) mutable {
            const Json body = ParseBody(answer);
            const std::string token = TextField(body, "downloadTokens");
            if (answer.status != 200 || token.empty()) {
                impl->Complete(std::move(done), AddressResult{impl->Failure(answer), ""});
                return;
            }
            impl->Complete(std::move(done), AddressResult{"", object + "?token=" + Escape(token)});
        });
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
                          if (impl->pushToken != token) {
                              impl->pushToken = token;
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
                              stream->onValue = std::make_shared<Done<ValueResult>>();
                              impl->streams.emplace(0, std::move(stream));
                              impl->Start(0);
                          }
                          impl->Complete(std::move(done), TokenResult{"", token});
                      });
    });
}

void RestBackend::SetMessageHandler(std::function<void(const PushMessage&)> handler) {
    impl->messageHandler = std::move(handler);
}

void RestBackend::LogEvent(const std::string& name, double valueToSum, const EventParams& params) {
    Json body = {{"name", name}, {"valueToSum", valueToSum}};
    const Json parsed = Json::parse(EventParamsJson(params), nullptr, false);
    body["params"] = parsed.is_discarded() ? Json::object() : parsed;
    impl->net.Post([impl = impl.get(), body] {
        impl->Request(impl->JsonCall("POST", impl->options.address + "/events/v1/log", body), true,
                      [impl](HttpAnswer answer) {
                          if (answer.status != 200) impl->log.Warning("an analytics event was not taken: " + impl->Failure(answer));
                      });
    });
}

}  // namespace Cloud
