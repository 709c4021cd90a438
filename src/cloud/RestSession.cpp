// The rest transport's session: signing in and out, the session's renewal, and the session
// an earlier run kept.
//
// The id token is renewed a quarter of its life before it runs out (at most five minutes
// ahead), when a request or a stream finds it expired, and when the game asks. While a
// restore or a renewal is under way (sessionPending) signed-in requests wait for it; a renewal
// that cannot reach the backend lets them go with the old token and tries again later. A
// generation count makes an answer that comes after a sign-in or sign-out meanwhile do nothing.
//
// The kept session is renewed before anything is sent. Writes made before it came back are
// the kept account's; a sign-in before that makes them the new player's, and a kept session
// that has ended drops them, saying how many.
#include "cloud/RestBackendImpl.h"

namespace Cloud {

using namespace Rest;

// The task may run before this call returns: with no restore or renewal under way it is called
// inline. Otherwise it joins a queue that SessionReady empties in order. A task must therefore
// look up what it needs when it runs, since a sign-in or sign-out may have happened during the
// wait.
void RestBackend::Impl::WhenSessionReady(Task task) {
    if (sessionPending) {
        waitingForSession.push_back(std::move(task));
    } else {
        task();
    }
}

// Must follow each path that settles a restore or a renewal, and each sign-in or sign-out, or the
// waiting tasks stay queued. The flag is cleared first, so a task that calls WhenSessionReady
// again runs on instead of being queued.
void RestBackend::Impl::SessionReady() {
    sessionPending = false;
    std::deque<Task> ready;
    // Walking a local queue keeps the loop valid when a task starts a renewal and later ones push
    // onto waitingForSession: those land in the emptied member and wait for the next SessionReady.
    ready.swap(waitingForSession);
    for (Task& task : ready) task();
    PumpWrites();
}

// Used by sign-in, renewal and restore alike. It leaves sessionGeneration alone, because a renewal
// carries the same session on; a sign-in raises that count itself before calling here. Waiting
// tasks are not released either: that is left to the caller's SessionReady.
void RestBackend::Impl::BeginSession(const std::string& idToken, const std::string& refreshToken, int64_t seconds,
                                     const std::string& id) {
    session.Begin(idToken, refreshToken);
    userId = id;
    sessionPause = milliseconds(0);
    // Renewed well before the token runs out: a quarter of its life, at most five minutes.
    const int64_t margin = std::min<int64_t>(300, std::max<int64_t>(1, seconds / 4));
    // Timers are not cancelled, they are outdated: only the one armed by the latest BeginSession
    // still finds its own number here.
    const uint64_t generation = ++renewalGeneration;
    // For a life of 3600 s the margin is min(300, 900) = 300, so the timer fires after 3300 s. For
    // 60 s the margin is 15 and it fires after 45 s. A life of 0 gives a margin of 1 and a delay
    // of max(1, -1) = 1 s, so the delay is never zero or negative.
    net.After(std::chrono::seconds(std::max<int64_t>(1, seconds - margin)), [this, generation] {
        if (generation == renewalGeneration) Renew("");
    });
}

// Raising both counts voids two things: the armed renewal timer, and the answers and retries of a
// renewal or restore begun under this session. It does not release waiting tasks, so callers
// follow it with SessionReady.
void RestBackend::Impl::EndSession() {
    session.End();
    userId.clear();
    ++renewalGeneration;
    ++sessionGeneration;
}

// `stale` is the token a caller found expired. If the session has moved on to another token
// meanwhile, nothing is renewed, so several streams that fail with the same old token cause one
// renewal. An empty `stale` asks for a renewal whatever the current token is.
void RestBackend::Impl::Renew(const std::string& stale) {
    if (!stale.empty() && stale != session.IdToken()) return;
    if (renewing || session.RefreshToken().empty()) return;
    renewing = true;
    // Set only after the early returns above: a call that sends nothing must not leave requests
    // waiting for an answer that will not come.
    sessionPending = true;
    const uint64_t generation = sessionGeneration;
    HttpCall call = Call("POST", options.address + "/v1/token");
    call.headers.push_back("Content-Type: application/x-www-form-urlencoded");
    call.body = "grant_type=refresh_token&refresh_token=" + PercentEncoded(session.RefreshToken());
    net.Send(std::move(call), [this, generation](HttpAnswer answer) {
        // Cleared before the generation check, since an outdated answer also ends this renewal.
        // Left set, it would make each later Renew return at once.
        renewing = false;
        Reached(answer);
        // Returning without SessionReady strands nobody: the sign-in or sign-out that raised the
        // count calls it itself.
        if (generation != sessionGeneration) return;  // signed in or out meanwhile
        if (Unreachable(answer)) {
            // The old token may still do; try again later.
            sessionPause = Longer(sessionPause, options);
            // Checked against sessionGeneration, so a retry meant for one player's session is not
            // made in the next one's.
            net.After(sessionPause, [this, generation] {
                if (generation == sessionGeneration) Renew("");
            });
            SessionReady();
            return;
        }
        const Json body = ParseBody(answer);
        if (answer.status != 200) {
            log.Error("the session ended (" + RefusalOf(answer) + "); sign in again");
            // The session ends before the waiting tasks are released, so they run signed out
            // rather than with the refused token.
            EndSession();
            SessionReady();
            return;
        }
        BeginSession(TextField(body, "id_token"), TextField(body, "refresh_token"), SecondsField(body, "expires_in"),
                     TextField(body, "user_id"));
        SessionReady();
    });
}

// Trades the kept refresh token for a new session. With nothing kept it returns before touching
// any flag, and requests go out at once. `restoring` tells a sign-in or sign-out that the kept
// session is still unsettled, so that they decide what becomes of its writes.
void RestBackend::Impl::Restore() {
    const std::string kept = session.Kept();
    if (kept.empty()) return;
    sessionPending = true;
    restoring = true;
    const uint64_t generation = sessionGeneration;
    HttpCall call = Call("POST", options.address + "/v1/token");
    call.headers.push_back("Content-Type: application/x-www-form-urlencoded");
    call.body = "grant_type=refresh_token&refresh_token=" + PercentEncoded(kept);
    net.Send(std::move(call), [this, generation](HttpAnswer answer) {
        Reached(answer);
        if (generation != sessionGeneration) return;
        if (Unreachable(answer)) {
            ReportOffline(Unreached(answer));
            sessionPause = Longer(sessionPause, options);
            // Unlike Renew, this path does not call SessionReady: there is no older id token the
            // requests could use meanwhile. Both flags stay set across the retries until an
            // answer, a sign-in or a sign-out settles them.
            net.After(sessionPause, [this, generation] {
                if (generation == sessionGeneration) Restore();
            });
            return;  // requests keep waiting for the session
        }
        const Json body = ParseBody(answer);
        restoring = false;
        if (answer.status != 200) {
            EndSession();
            // Dropped before SessionReady pumps the writes, so that none of the ended session's is
            // still in the list by then.
            DropWritesOfKeptSession();
            SessionReady();
            return;
        }
        BeginSession(TextField(body, "id_token"), TextField(body, "refresh_token"), SecondsField(body, "expires_in"),
                     TextField(body, "user_id"));
        // Needs the userId that BeginSession has just set, and must come before SessionReady,
        // which pumps the writes: by then each has its owner.
        writes.AssignKeptSession(userId);
        LookUpRestoredUser();
        SessionReady();
    });
}

// Fills in the restored player's details. If the lookup fails, the player is still set, with the
// id alone and the other fields empty, because the session itself is already good.
void RestBackend::Impl::LookUpRestoredUser() {
    // Copied, because userId may belong to another player by the time the answer comes.
    const std::string id = userId;
    Request(
        JsonCall("POST", options.address + "/v1/accounts:lookup", Json{{"idToken", session.IdToken()}}), false,
        [this, id](HttpAnswer answer) {
            BackendUser restored{id, "", "", ""};
            const Json body = ParseBody(answer);
            if (answer.status == 200 && body.contains("users") && body["users"].is_array() && !body["users"].empty()) {
                const Json& found = body["users"][0];
                restored.email = TextField(found, "email");
                restored.displayName = TextField(found, "displayName");
                restored.photoUrl = TextField(found, "photoUrl");
            }
            ToFrame([this, restored] {
                // Tested when the frame runs this, not when the answer came: a sign-in that
                // reached the desk in between is kept and not overwritten by the restored player.
                if (!desk.User()) desk.SetUser(restored);
            });
        });
}

void RestBackend::Impl::DropWritesOfKeptSession() {
    // The ids are gathered first because finishing a write can change the list being walked.
    std::vector<uint64_t> dropped;
    for (const PendingWrite& write : writes.All())
        if (write.forKeptSession) dropped.push_back(write.id);
    if (dropped.empty()) return;
    log.Warning("the kept session has ended; " + std::to_string(dropped.size()) + " unsent writes of it are dropped");
    for (const uint64_t id : dropped) FinishWrite(id, "the session has ended; sign in again", std::nullopt);
}

// The common path of all three ways to sign in; only `action` and `body` differ. Nothing of the
// current session is touched until the answer has proved good, so a failed attempt leaves a
// signed-in player signed in.
void RestBackend::Impl::SignInWith(const std::string& action, Json body, Done<AuthResult> done) {
    Request(JsonCall("POST", options.address + "/v1/accounts:" + action, body), false,
            [this, done = std::move(done)](HttpAnswer answer) mutable {
                if (!answer.Answered() || answer.status != 200) {
                    Complete(std::move(done), AuthResult{Failure(answer), false, std::nullopt});
                    return;
                }
                const Json reply = ParseBody(answer);
                const std::string id = TextField(reply, "localId");
                // A 200 without an account id counts as a failure too: userId would be empty and
                // the writes would have no owner.
                if (id.empty()) {
                    Complete(std::move(done), AuthResult{"the backend sent no account id", false, std::nullopt});
                    return;
                }
                // Raised before the new session begins, so that the answer to a renewal or restore
                // still on its way cannot replace the new player's tokens.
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
                // Handed to the frame before SessionReady lets the waiting tasks run, so the
                // sign-in goes ahead of what they hand over.
                ToFrame([this, done = std::move(done), who] { desk.SignedIn(who, done); });
                SessionReady();
            });
}

void RestBackend::CreateAccount(const std::string& email, const std::string& password, Done<AuthResult> done) {
    impl->net.Post([impl = impl.get(), email, password, done = std::move(done)]() mutable {
        // returnSecureToken asks for the id and refresh tokens that BeginSession takes from the
        // reply.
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
    // "facebook" becomes "facebook.com"; any other provider name is sent as given.
    const std::string providerId = provider == "facebook" ? "facebook.com" : provider;
    impl->net.Post([impl = impl.get(), providerId, accessToken, done = std::move(done)]() mutable {
        // postBody is itself a form inside the JSON, so both values are encoded: a "&" or "=" in a
        // token would otherwise split it into further fields.
        const std::string postBody =
            "access_token=" + PercentEncoded(accessToken) + "&providerId=" + PercentEncoded(providerId);
        impl->SignInWith("signInWithIdp",
                         Json{{"postBody", postBody}, {"requestUri", "http://localhost"}, {"returnSecureToken", true}},
                         std::move(done));
    });
}

void RestBackend::AttachEmail(const std::string& currentPassword, const std::string& email, const std::string& password,
                              Done<AuthResult> done) {
    impl->net.Post([impl = impl.get(), currentPassword, email, password, done = std::move(done)]() mutable {
        impl->WhenSessionReady([impl, currentPassword, email, password, done = std::move(done)]() mutable {
            // Checked after the wait, not when the game called: the restore or renewal waited for
            // may have ended with no session.
            if (impl->session.IdToken().empty()) {
                impl->Complete(std::move(done), AuthResult{"sign in first", false, std::nullopt});
                return;
            }
            // No new tokens are asked for, so the present session simply goes on and BeginSession
            // is not called on success.
            const Json body = {{"idToken", impl->session.IdToken()},
                               {"email", email},
                               {"password", password},
                               {"currentPassword", currentPassword},
                               {"returnSecureToken", false}};
            impl->Request(
                impl->JsonCall("POST", impl->options.address + "/v1/accounts:update", body), false,
                [impl, done = std::move(done)](HttpAnswer answer) mutable {
                    const Json reply = ParseBody(answer);
                    const std::string id = TextField(reply, "localId");
                    if (!answer.Answered() || answer.status != 200 || id.empty()) {
                        std::string why = impl->Failure(answer);
                        // Matched by its beginning, so a refusal with more text after the code is
                        // still turned into the one error the game can compare with.
                        if (why.starts_with("EMAIL_EXISTS")) why = EmailTakenError;
                        impl->Complete(std::move(done), AuthResult{why, false, std::nullopt});
                        return;
                    }
                    BackendUser changed{id, TextField(reply, "email"), TextField(reply, "displayName"), ""};
                    impl->ToFrame([impl, done = std::move(done), changed] { impl->desk.Attached(changed, done); });
                });
        });
    });
}

// Does nothing when a renewal is already under way or there is no refresh token.
void RestBackend::RenewSession() {
    // Renewed a quarter of its life ahead anyway; this renews it now, as the game asks.
    impl->net.Post([impl = impl.get()] { impl->Renew(""); });
}

// The desk is signed out at once, within the call; the session follows in the posted task. The
// backend's answer is ignored, so signing out also works offline.
void RestBackend::SignOut() {
    impl->desk.SignedOut();
    impl->net.Post([impl = impl.get()] {
        // Taken before EndSession, because the request has to name the token of the session that
        // is being ended.
        const std::string token = impl->session.IdToken();
        if (!token.empty()) {
            impl->Request(
                impl->JsonCall("POST", impl->options.address + "/v1/accounts:signOut", Json{{"idToken", token}}), false,
                [](HttpAnswer) {});
        }
        impl->EndSession();
        // The restore's answer will be ignored now that the generation has moved on, so its flag
        // and its writes are settled here instead.
        if (impl->restoring) {
            impl->restoring = false;
            impl->DropWritesOfKeptSession();
        }
        impl->SessionReady();
    });
}

std::optional<BackendUser> RestBackend::CurrentUser() const { return impl->desk.User(); }

}  // namespace Cloud
