// What a transport asks of the REST client, one method a Backend call (the network side).
#include <algorithm>

#include "cloud/BackendJson.h"
#include "cloud/KeptUser.h"
#include "cloud/RestAnswers.h"
#include "cloud/RestClient.h"
#include "cloud/UploadFile.h"

namespace Cloud {

void RestClient::NameKeptPlayer() {
    // The player of the kept session is named at once; should its session turn out to have
    // ended, the restore says so.
    if (!session.Kept().empty()) desk.SetUser(ReadKeptUser(options.profileFolder));
}

void RestClient::Continue() {
    Restore();
    PumpWrites();
}

// The three ways to sign in differ only in the action they name and the body they send; SignInWith
// makes the request and answers `done` for all of them.
void RestClient::CreateAccount(const std::string& email, const std::string& password, Done<AuthResult> done) {
    SignInWith("signUp", Json{{"email", email}, {"password", password}, {"returnSecureToken", true}}, std::move(done));
}

void RestClient::SignIn(const std::string& email, const std::string& password, Done<AuthResult> done) {
    SignInWith("signInWithPassword", Json{{"email", email}, {"password", password}, {"returnSecureToken", true}},
               std::move(done));
}

void RestClient::SignInWithAccessToken(const std::string& provider, const std::string& accessToken,
                                       Done<AuthResult> done) {
    // "facebook" is sent as "facebook.com"; any other provider name goes out as given.
    const std::string providerId = provider == "facebook" ? "facebook.com" : provider;
    // A form-encoded text inside the JSON body, so both values are escaped: a token "a&b" goes as
    // "a%26b", where a bare "&" would end the field early.
    const std::string postBody =
        "access_token=" + PercentEncoded(accessToken) + "&providerId=" + PercentEncoded(providerId);
    SignInWith("signInWithIdp",
               Json{{"postBody", postBody}, {"requestUri", "http://localhost"}, {"returnSecureToken", true}},
               std::move(done));
}

void RestClient::AttachEmail(const std::string& currentPassword, const std::string& email, const std::string& password,
                             Done<AuthResult> done) {
    // The id token is read when the task runs, not when the call is made, as a restore or renewal
    // under way may replace it in between.
    WhenSessionReady([this, currentPassword, email, password, done = std::move(done)]() mutable {
        if (session.IdToken().empty()) {
            Complete(std::move(done), AuthResult{"sign in first", false, std::nullopt});
            return;
        }
        // No new tokens are asked for: the account gains an email while its present session goes
        // on. The id token travels in the body, so the request itself is not marked as signed in.
        const Json body = {{"idToken", session.IdToken()},
                           {"email", email},
                           {"password", password},
                           {"currentPassword", currentPassword},
                           {"returnSecureToken", false}};
        Request(JsonCall("POST", options.address + "/v1/accounts:update", body), false,
                [this, done = std::move(done)](HttpAnswer answer) mutable {
                    // Parsed without exceptions: a body that is not JSON gives a discarded value
                    // instead of a throw inside the link's call-back.
                    const Json reply = Json::parse(answer.body, nullptr, false);
                    const std::string id = TextField(reply, "localId");
                    // A 200 that names no account counts as a failure too, since there would be no
                    // user to keep or to hand to the desk.
                    if (!answer.Answered() || answer.status != 200 || id.empty()) {
                        std::string why = Failure(answer);
                        // The prefix also matches a reason with more text after the code; callers
                        // get the one error they can compare with.
                        if (why.starts_with("EMAIL_EXISTS")) why = Backend::EmailTakenError;
                        Complete(std::move(done), AuthResult{why, false, std::nullopt});
                        return;
                    }
                    BackendUser changed{id, TextField(reply, "email"), TextField(reply, "displayName"), ""};
                    // The session may have ended or changed while the answer was on its way; the
                    // kept user is only overwritten if the account is still the session's.
                    if (id == userId) {
                        KeepUser(options.profileFolder, changed, log);
                        if (profileChanged) profileChanged();
                    }
                    // The desk belongs to the frame thread, so the change of user and the answer
                    // to `done` go there as one step.
                    ToFrame([this, done = std::move(done), changed] { desk.Attached(changed, done); });
                });
    });
}

void RestClient::SignOut() {
    // Copied before EndSession, as the backend has to be told which session ends. Its answer is
    // ignored: the sign-out here goes ahead whether or not the backend hears of it.
    const std::string token = session.IdToken();
    if (!token.empty()) {
        Request(JsonCall("POST", options.address + "/v1/accounts:signOut", Json{{"idToken", token}}), false,
                [](HttpAnswer) {});
    }
    EndSession();
    // A sign-out during a restore gives up the kept session: later writes must no longer be marked
    // as belonging to it, and those already queued for it are dropped.
    if (restoring) {
        restoring = false;
        DropWritesOfKeptSession();
    }
    // Last, so that tasks held back for the session run against the signed-out state; an
    // AttachEmail among them then answers "sign in first".
    SessionReady();
}

void RestClient::Write(const std::string& path, const JsonText& value, const std::optional<JsonText>& base,
                       Done<BackendStatus> done) {
    PendingWrite write;
    write.userId = userId;
    // During a restore the write is tied to the kept session rather than only to `userId`, so that
    // SignOut can drop it and Subscribe does not wait for it.
    write.forKeptSession = restoring;
    write.path = path;
    write.value = value;
    write.base = base;
    // The write is queued before anything is sent. Its id ties it to `done`, which lives in memory
    // only, so a write left by an earlier run has no call-back here. `done` must be stored before
    // PumpWrites, which may start sending.
    const uint64_t id = writes.Push(std::move(write));
    if (profileChanged) profileChanged();
    writesOfThisRun[id] = std::move(done);
    PumpWrites();
}

void RestClient::GetOnce(const std::string& path, Done<ValueResult> done) {
    // Answered through the desk rather than Complete, so the frame side learns what was read at
    // the path before the game goes on to write there.
    Request(Call("GET", DatabaseUrl(path)), true, [this, path, done = std::move(done)](HttpAnswer answer) mutable {
        const ValueResult result =
            answer.status == 200 ? ValueResult{"", BodyValue(answer)} : ValueResult{Failure(answer), std::nullopt};
        ToFrame([this, path, result, done = std::move(done)] { desk.Read(path, result, done); });
    });
}

void RestClient::Subscribe(SubscriptionId id, const std::string& path) {
    // An empty path marks the push message stream, so a subscription may not have one.
    if (path.empty()) {
        ToFrame([this, id] { desk.End(id, "a subscription needs a path"); });
        return;
    }
    auto stream = std::make_unique<Stream>();
    stream->id = id;
    stream->path = path;
    // Writes stand in the order made, so the last match is the newest: with 4 and 6 of this
    // account and 5 of another, `afterWrite` becomes 6. Without a match it stays 0 and Start has
    // no write to wait for.
    for (const PendingWrite& write : writes.All())
        if (!write.forKeptSession && write.userId == userId) stream->afterWrite = write.id;
    streams.emplace(id, std::move(stream));
    Start(id);
}

void RestClient::Unsubscribe(SubscriptionId id) {
    const auto found = streams.find(id);
    // Id 0 is the push message stream, which no subscriber may close.
    if (id == 0 || found == streams.end()) return;
    if (found->second->open) net.Cancel(found->second->transfer);
    // Timers and call-backs still to come look the stream up by id and do nothing once it is gone.
    streams.erase(found);
}

void RestClient::QueryChildKeysEqual(const std::string& path, const std::string& field, const std::string& value,
                                     Done<KeysResult> done) {
    // Both are sent as JSON texts, quotes included: field "name" and value "Ann" give
    // orderBy=%22name%22&equalTo=%22Ann%22. The value is thus compared as a string, so "7" does
    // not ask for the number 7.
    const std::string url = DatabaseUrl(path) + "?orderBy=" + PercentEncoded(Json(field).dump()) +
                            "&equalTo=" + PercentEncoded(Json(value).dump());
    Request(Call("GET", url), true, [this, done = std::move(done)](HttpAnswer answer) mutable {
        if (answer.status != 200) {
            Complete(std::move(done), KeysResult{Failure(answer), {}});
            return;
        }
        const Json body = Json::parse(answer.body, nullptr, false);
        KeysResult result;
        // The matches come as an object whose keys are the answer; null means no match and gives
        // an empty list without an error. A body that is not JSON is neither, and ends in the
        // error below.
        if (body.is_object()) {
            for (const auto& [key, unused] : body.items()) result.keys.push_back(key);
        } else if (!body.is_null()) {
            result.error = "the backend answered the search with something that is no list of keys";
        }
        std::sort(result.keys.begin(), result.keys.end());
        Complete(std::move(done), std::move(result));
    });
}

void RestClient::Upload(const std::string& localFile, const std::string& objectName, Done<AddressResult> done) {
    std::string error;
    // The whole file is read into memory before the request; one that cannot be read is answered
    // without asking the backend.
    std::optional<std::string> bytes = ReadUploadFile(localFile, error);
    if (!bytes) {
        Complete(std::move(done), AddressResult{error, ""});
        return;
    }
    const std::string objects = ObjectsUrl();
    HttpCall call = Call("POST", objects + "?uploadType=media&name=" + PercentEncoded(objectName));
    call.headers.push_back("Content-Type: application/octet-stream");
    call.body = std::move(*bytes);
    Request(std::move(call), true, [this, objects, objectName, done = std::move(done)](HttpAnswer answer) mutable {
        const std::string token = TextField(Json::parse(answer.body, nullptr, false), "downloadTokens");
        if (answer.status != 200 || token.empty()) {
            Complete(std::move(done), AddressResult{Failure(answer), ""});
            return;
        }
        // The upload names the object in the query, the address in the path: "my pic.png" with
        // token "t1" gives ".../my%20pic.png?token=t1", the same form GetDownloadAddress builds.
        Complete(std::move(done),
                 AddressResult{"", objects + "/" + PercentEncoded(objectName) + "?token=" + PercentEncoded(token)});
    });
}

void RestClient::GetDownloadAddress(const std::string& objectName, Done<AddressResult> done) {
    const std::string object = ObjectsUrl() + "/" + PercentEncoded(objectName);
    // Asks for the object's description, not its bytes; the address needs the download token found
    // there.
    Request(Call("GET", object), true, [this, object, done = std::move(done)](HttpAnswer answer) mutable {
        const std::string token = TextField(Json::parse(answer.body, nullptr, false), "downloadTokens");
        if (answer.status != 200 || token.empty()) {
            Complete(std::move(done), AddressResult{Failure(answer), ""});
            return;
        }
        Complete(std::move(done), AddressResult{"", object + "?token=" + PercentEncoded(token)});
    });
}

void RestClient::RegisterInstallation(Done<TokenResult> done) {
    Request(JsonCall("POST", options.address + "/push/v1/register", Json{{"installation", options.installationId}}),
            true, [this, done = std::move(done)](HttpAnswer answer) mutable {
                const std::string token = TextField(Json::parse(answer.body, nullptr, false), "token");
                if (answer.status != 200 || token.empty()) {
                    Complete(std::move(done), TokenResult{Failure(answer), ""});
                    return;
                }
                // Registering again with the same token leaves a present stream alone. It is
                // opened anew when the token changed or the stream was erased, as StreamEnded does
                // after a refusal. The token is set first because Start puts it in the stream's
                // address.
                if (pushToken != token || !streams.count(0)) {
                    pushToken = token;
                    OpenPushStream();
                }
                Complete(std::move(done), TokenResult{"", token});
            });
}

void RestClient::LogEvent(const std::string& name, double valueToSum, const EventParams& params) {
    Json body = {{"name", name}, {"valueToSum", valueToSum}};
    // The parameters are parsed back so that they nest as an object instead of a quoted text; if
    // they do not parse, the event still goes out with none.
    const Json parsed = Json::parse(EventParamsJson(params), nullptr, false);
    body["params"] = parsed.is_discarded() ? Json::object() : parsed;
    // No caller waits for an event, so a failure is only logged.
    Request(JsonCall("POST", options.address + "/events/v1/log", body), true, [this](HttpAnswer answer) {
        if (answer.status != 200) log.Warning("an analytics event was not taken: " + Failure(answer));
    });
}

}  // namespace Cloud
