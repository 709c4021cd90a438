// The REST client's requests and its session: tokens renewed ahead of their end, the
// session an earlier run kept, and what waits while either is under way.
#include "cloud/RestClient.h"

#include "cloud/KeptUser.h"
#include "cloud/RestAnswers.h"

namespace Cloud {

RestClient::RestClient(RestClientOptions given, Engine::CompletionQueue& queue, Engine::Log& log, HttpLink& net,
                       std::function<void()> profileChanged)
    : options(std::move(given)),
      queue(queue),
      log(log),
      session(options.profileFolder, log),
      writes(options.profileFolder, log),
      net(net),
      profileChanged(std::move(profileChanged)) {}

void RestClient::ToFrame(Task step) {
    queue.Post([alive = alive, step = std::move(step)] {
        if (*alive) step();
    });
}

std::string RestClient::DatabaseUrl(const std::string& path) const {
    std::string url = options.address;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            url += '/';
            url += PercentEncoded(path.substr(start, end - start));
        }
        start = end + 1;
    }
    if (path.empty()) url += "/";
    return url + ".json";
}

std::string RestClient::ObjectsUrl() const {
    return options.address + "/v0/b/" + PercentEncoded(options.bucket) + "/o";
}

std::string RestClient::Failure(const HttpAnswer& answer) const {
    if (answer.Answered()) return RefusalOf(answer);
    return "cannot reach the backend at " + options.address + ": " + answer.error;
}

HttpCall RestClient::Call(std::string method, std::string url) const {
    HttpCall call;
    call.method = std::move(method);
    call.url = std::move(url);
    call.timeout = options.requestTimeout;
    return call;
}

HttpCall RestClient::JsonCall(std::string method, std::string url, const Json& body) const {
    HttpCall call = Call(std::move(method), std::move(url));
    call.headers.push_back("Content-Type: application/json");
    call.body = body.dump();
    return call;
}

void RestClient::WhenSessionReady(Task task) {
    if (sessionPending) {
        waitingForSession.push_back(std::move(task));
    } else {
        task();
    }
}

void RestClient::SessionReady() {
    sessionPending = false;
    std::deque<Task> ready;
    ready.swap(waitingForSession);
    for (Task& task : ready) task();
    PumpWrites();
}

// Sends with the session's token (once it is there); an expired token is renewed and the
// request sent once more.
void RestClient::Request(HttpCall call, bool signedIn, HttpLink::Done done, bool again) {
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
        net.Send(std::move(sent),
                 [this, call = std::move(call), done = std::move(done), again, token](HttpAnswer answer) mutable {
                     Reached(answer);
                     if (!again && answer.status == 401 && RefusalOf(answer) == ExpiredTokenRefusal) {
                         Renew(token);
                         Request(std::move(call), true, std::move(done), true);
                         return;
                     }
                     done(std::move(answer));
                 });
    });
}

// The backend answered: what waits for it to come back goes now.
void RestClient::Reached(const HttpAnswer& answer) {
    if (Unreachable(answer)) return;
    if (reportedOffline) {
        reportedOffline = false;
        log.Info("the backend at " + options.address + " answers again");
    }
    if (writeWaiting) {
        writeWaiting = false;
        ++writeAttempt;
        net.After(milliseconds(0), [this] { PumpWrites(); });
    }
    for (auto& [id, stream] : streams) {
        // A subscription read by polls keeps its own pace.
        if (stream->open || stream->polled || !stream->awaitingFirst) continue;
        // A stream pausing before it reopens.
        stream->pause = options.firstRetry;
        const uint64_t attempt = ++stream->attempt;
        net.After(milliseconds(0), [this, id = id, attempt] { Reopen(id, attempt); });
    }
}

void RestClient::NetworkBack() {
    if (restoring && !restoreInFlight) {
        sessionPause = milliseconds(0);
        ++restoreAttempt;
        Restore();
    }
    if (writeWaiting) {
        writeWaiting = false;
        writePause = milliseconds(0);
        ++writeAttempt;
        PumpWrites();
    }
    for (auto& [id, stream] : streams) {
        if (stream->open) continue;
        stream->pause = milliseconds(0);
        const uint64_t attempt = ++stream->attempt;
        net.After(milliseconds(0), [this, id = id, attempt] { Reopen(id, attempt); });
    }
}

void RestClient::ReportOffline(const std::string& why) {
    if (reportedOffline) return;
    reportedOffline = true;
    log.Warning(why + "; the game keeps playing and sends its writes when the backend answers again");
}

RestClient::milliseconds RestClient::Longer(milliseconds pause) const {
    if (pause.count() == 0) return options.firstRetry;
    return std::min(pause * 2, options.longestRetry);
}

void RestClient::BeginSession(const std::string& idToken, const std::string& refreshToken, int64_t seconds,
                              const std::string& id) {
    session.Begin(idToken, refreshToken);
    if (profileChanged) profileChanged();
    userId = id;
    sessionPause = milliseconds(0);
    // Renewed well before the token runs out: a quarter of its life, at most five minutes.
    const int64_t margin = std::min<int64_t>(300, std::max<int64_t>(1, seconds / 4));
    const uint64_t generation = ++renewalGeneration;
    net.After(std::chrono::seconds(std::max<int64_t>(1, seconds - margin)), [this, generation] {
        if (generation == renewalGeneration) Renew("");
    });
}

void RestClient::EndSession() {
    session.End();
    ForgetKeptUser(options.profileFolder);
    if (profileChanged) profileChanged();
    userId.clear();
    ++renewalGeneration;
    ++sessionGeneration;
}

// Renews the session; `stale`: the token a request found expired (nothing to do when it has
// been replaced already).
void RestClient::Renew(const std::string& stale) {
    if (!stale.empty() && stale != session.IdToken()) return;
    if (renewing || session.RefreshToken().empty()) return;
    renewing = true;
    sessionPending = true;
    const uint64_t generation = sessionGeneration;
    HttpCall call = Call("POST", options.address + "/v1/token");
    call.headers.push_back("Content-Type: application/x-www-form-urlencoded");
    call.body = "grant_type=refresh_token&refresh_token=" + PercentEncoded(session.RefreshToken());
    net.Send(std::move(call), [this, generation](HttpAnswer answer) {
        renewing = false;
        Reached(answer);
        if (generation != sessionGeneration) return;  // signed in or out meanwhile
        if (Unreachable(answer)) {
            // The old token may still do; try again later.
            sessionPause = Longer(sessionPause);
            net.After(sessionPause, [this, generation] {
                if (generation == sessionGeneration) Renew("");
            });
            SessionReady();
            return;
        }
        const Json body = Json::parse(answer.body, nullptr, false);
        if (answer.status != 200) {
            log.Error("the session ended (" + RefusalOf(answer) + "); sign in again");
            EndSession();
            ToFrame([this] { user.reset(); });
            SessionReady();
            return;
        }
        BeginSession(TextField(body, "id_token"), TextField(body, "refresh_token"), SecondsField(body, "expires_in"),
                     TextField(body, "user_id"));
        SessionReady();
    });
}

// The session an earlier run kept: renewed before anything is sent.
void RestClient::Restore() {
    const std::string kept = session.Kept();
    if (kept.empty() || restoreInFlight) return;
    sessionPending = true;
    restoring = true;
    restoreInFlight = true;
    const uint64_t generation = sessionGeneration;
    HttpCall call = Call("POST", options.address + "/v1/token");
    call.headers.push_back("Content-Type: application/x-www-form-urlencoded");
    call.body = "grant_type=refresh_token&refresh_token=" + PercentEncoded(kept);
    net.Send(std::move(call), [this, generation](HttpAnswer answer) {
        restoreInFlight = false;
        Reached(answer);
        if (generation != sessionGeneration) return;
        if (Unreachable(answer)) {
            ReportOffline(Failure(answer));
            sessionPause = Longer(sessionPause);
            const uint64_t attempt = ++restoreAttempt;
            net.After(sessionPause, [this, generation, attempt] {
                if (generation == sessionGeneration && attempt == restoreAttempt) Restore();
            });
            return;  // requests keep waiting for the session
        }
        const Json body = Json::parse(answer.body, nullptr, false);
        restoring = false;
        if (answer.status != 200) {
            EndSession();
            // The player named while the session was kept is signed in no more.
            ToFrame([this] {
                user.reset();
                desk.AccountChanged();
            });
            DropWritesOfKeptSession();
            SessionReady();
            return;
        }
        BeginSession(TextField(body, "id_token"), TextField(body, "refresh_token"), SecondsField(body, "expires_in"),
                     TextField(body, "user_id"));
        writes.AssignKeptSession(userId);
        if (profileChanged) profileChanged();
        LookUpRestoredUser();
        SessionReady();
    });
}

void RestClient::LookUpRestoredUser() {
    const std::string id = userId;
    Request(
        JsonCall("POST", options.address + "/v1/accounts:lookup", Json{{"idToken", session.IdToken()}}), false,
        [this, id](HttpAnswer answer) {
            BackendUser restored{id, "", "", ""};
            const Json body = Json::parse(answer.body, nullptr, false);
            if (answer.status == 200 && body.contains("users") && body["users"].is_array() && !body["users"].empty()) {
                const Json& found = body["users"][0];
                restored.email = TextField(found, "email");
                restored.displayName = TextField(found, "displayName");
                restored.photoUrl = TextField(found, "photoUrl");
            }
            if (answer.status == 200) {
                KeepUser(options.profileFolder, restored, log);
                if (profileChanged) profileChanged();
            }
            ToFrame([this, restored] {
                if (!user || user->id == restored.id) user = restored;
            });
        });
}

void RestClient::DropWritesOfKeptSession() {
    std::vector<uint64_t> dropped;
    for (const PendingWrite& write : writes.All())
        if (write.forKeptSession) dropped.push_back(write.id);
    if (dropped.empty()) return;
    log.Warning("the kept session has ended; " + std::to_string(dropped.size()) + " unsent writes of it are dropped");
    for (const uint64_t id : dropped) FinishWrite(id, "the session has ended; sign in again", std::nullopt);
}

void RestClient::SignInWith(const std::string& action, Json body, Done<AuthResult> done) {
    Request(JsonCall("POST", options.address + "/v1/accounts:" + action, body), false,
            [this, done = std::move(done)](HttpAnswer answer) mutable {
                if (!answer.Answered() || answer.status != 200) {
                    Complete(std::move(done), AuthResult{Failure(answer), false, std::nullopt});
                    return;
                }
                const Json reply = Json::parse(answer.body, nullptr, false);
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
                    if (profileChanged) profileChanged();
                }
                BackendUser who{id, TextField(reply, "email"), TextField(reply, "displayName"),
                                TextField(reply, "photoUrl")};
                KeepUser(options.profileFolder, who, log);
                if (profileChanged) profileChanged();
                ToFrame([this, done = std::move(done), who] {
                    if (!user || user->id != who.id) desk.AccountChanged();
                    user = who;
                    if (done) done(AuthResult{"", false, who});
                });
                SessionReady();
            });
}

}  // namespace Cloud
