/*
 * Serves account sign-up, sign-in, lookup, change and deletion as JSON over POST, plus the
 * plain-text page behind a verification link. HandleAccounts parses the body into one Json object
 * and picks a handler by action name; the handler checks its fields, calls state.core and turns
 * the Result into a reply. Core failures are told apart by their error text: a storage fault
 * becomes a logged 500, other texts become protocol codes with status 400. Handlers that must know
 * the caller go through IdentityOrReply first. Where tokens may have ended, state.Broadcast makes
 * open streams recheck themselves, after the core call has succeeded.
 */
#include "server/AccountApi.h"

#include <nlohmann/json.hpp>

#include "common/Utf8.h"
#include "core/Accounts.h"
#include "core/BackendCore.h"
#include "server/SharedState.h"
#include "server/UrlText.h"

namespace Server {
namespace {

using Json = nlohmann::ordered_json;

// The hosted protocol's error shape: the name first, then " : " and a hint where one helps.
HttpReply Error(int status, const std::string& message) {
    // The message appears twice, at the top and in the one entry of "errors". Error(400,
    // "MISSING_EMAIL") gives {"error": {"code": 400, "message": "MISSING_EMAIL", "errors":
    // [{"message": "MISSING_EMAIL", "domain": "global", "reason": "invalid"}]}}.
    const Json body = {
        {"error",
         {{"code", status},
          {"message", message},
          {"errors", Json::array({{{"message", message}, {"domain", "global"}, {"reason", "invalid"}}})}}}};
    // The message may quote the request (an unknown action), which need not be UTF-8.
    return JsonReply(status, body.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// HTTP wants a 405 to name the methods that would work, hence the Allow header on top of the usual
// error body.
HttpReply PostOnly(const std::string& message) {
    HttpReply reply = Error(405, message);
    reply.headers.emplace_back("Allow", "POST");
    return reply;
}

// The detail goes to the log alone; the caller gets a fixed code, so database texts stay on the
// server.
HttpReply Internal(SharedState& state, const std::string& error) {
    state.Log("500 accounts: " + error);
    return Error(500, "INTERNAL_ERROR");
}

// The core reports failures as text, so this prefix is what separates a server fault (500) from a
// refusal (400). Handlers test it before looking for other wordings; a changed prefix in the core
// would turn storage faults into client errors.
bool IsStorageFault(const std::string& error) { return error.starts_with("database error"); }

// A JSON object body, or a form body; absent when neither.
std::optional<Json> Fields(const HttpRequest& request) {
    // A prefix test, because the header may go on with parameters such as "; charset=utf-8". Any
    // other content type, or none, is read as JSON.
    if (request.Header("content-type").starts_with("application/x-www-form-urlencoded")) {
        auto pairs = ParseQuery(request.body);
        if (!pairs) return std::nullopt;
        Json fields = Json::object();
        // Form values arrive as JSON strings, digits included, so handlers read both kinds of body
        // through Text. Assignment means that a later value for the same key replaces the earlier
        // one.
        for (auto& [key, value] : *pairs) fields[key] = value;
        return fields;
    }
    // An empty body counts as "{}", so the handler can answer with the field it misses instead of
    // a JSON error. With exceptions off, a syntax error yields a discarded value, which fails the
    // object test below just as an array or a number does.
    Json body = Json::parse(request.body.empty() ? std::string("{}") : request.body, nullptr, false);
    if (!body.is_object()) return std::nullopt;
    return body;
}

// A field that is absent and one that is not a string both read as empty text. Callers that must
// tell absent from empty, as ReadProfileChange does, ask fields.contains themselves.
std::string Text(const Json& fields, const char* key) {
    const auto found = fields.find(key);
    return found != fields.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Seconds left, as text, from the server's own clock. With expires 5000 and now 1400 it is "3600";
// a session already past its end gives "0", not a negative number.
std::string ExpiresIn(const SharedState& state, const Core::Session& session) {
    return std::to_string(std::max<int64_t>(0, session.expires - state.Now()));
}

// The fields the sign-up and sign-in replies have in common; callers add their own to the returned
// object before dumping it. `kind` names the reply type in the protocol.
Json SessionFields(const SharedState& state, const Core::Session& session, const char* kind) {
    return Json{{"kind", kind},
                {"localId", session.user.id},
                {"email", session.user.email},
                {"displayName", session.user.displayName},
                {"idToken", session.idToken},
                {"refreshToken", session.refreshToken},
                {"expiresIn", ExpiresIn(state, session)}};
}

// The display name and photo address a request sets (an empty text clears one), checked.
struct ProfileChange {
    // Unset leaves the stored value alone, while a set but empty text clears it. The difference
    // must survive down to UpdateProfile, which takes both optionals as they are.
    std::optional<std::string> displayName;
    std::optional<std::string> photoUrl;
    bool Any() const { return displayName || photoUrl; }
};

// Returns the error reply, or nothing when the change is acceptable. `change` is filled in before
// the checks, so callers must look at the return value before using it.
std::optional<HttpReply> ReadProfileChange(const Json& fields, ProfileChange& change) {
    // Presence decides, not content: a null or a number reads as empty text through Text and so
    // clears the name, like "" does.
    if (fields.contains("displayName")) change.displayName = Text(fields, "displayName");
    if (fields.contains("photoUrl")) change.photoUrl = Text(fields, "photoUrl");
    // Applied after the plain fields, so a removal wins: "displayName": "Ann" together with
    // deleteAttribute ["DISPLAY_NAME"] ends as an empty name. Unknown attribute names are passed
    // over.
    if (const auto removed = fields.find("deleteAttribute"); removed != fields.end() && removed->is_array()) {
        for (const Json& attribute : *removed) {
            if (attribute == "DISPLAY_NAME") change.displayName = std::string();
            if (attribute == "PHOTO_URL") change.photoUrl = std::string();
        }
    }
    const std::optional<std::string>& displayName = change.displayName;
    const std::optional<std::string>& photoUrl = change.photoUrl;
    // Limits count bytes, not characters: a name of 100 three-byte characters has 300 bytes and is
    // refused. Exactly 256 and 2048 bytes still pass.
    if ((displayName && displayName->size() > 256) || (photoUrl && photoUrl->size() > 2048)) {
        return Error(400, "INVALID_ARGUMENT : displayName has at most 256 bytes, photoUrl 2048");
    }
    // A form body can carry any bytes; the account's answers are JSON.
    if ((displayName && !Common::IsValidUtf8(*displayName)) || (photoUrl && !Common::IsValidUtf8(*photoUrl))) {
        return Error(400, "INVALID_ARGUMENT : displayName and photoUrl are UTF-8 text");
    }
    return std::nullopt;
}

// A new account's answer, with the profile the sign-up gave it.
HttpReply NewAccount(SharedState& state, Core::Session session, const ProfileChange& profile) {
    // The account exists by now, but UpdateProfile wants an Identity and the session only has a
    // token, so the fresh idToken is authenticated first. The updated user replaces the one in the
    // session, otherwise the reply would show the name as it was before the change.
    if (profile.Any()) {
        Core::Result<Core::Identity> who = state.core.Authenticate(session.idToken);
        if (!who.Ok()) return Internal(state, who.error);
        Core::Result<Core::UserInfo> named = state.core.UpdateProfile(who.value, profile.displayName, profile.photoUrl);
        if (!named.Ok()) return Internal(state, named.error);
        session.user = named.value;
    }
    // dump() with its default handler throws on text that is not UTF-8, so the check in
    // ReadProfileChange has to come before anything is stored.
    return JsonReply(200, SessionFields(state, session, "identitytoolkit#SignupNewUserResponse").dump());
}

HttpReply SignUp(const Json& fields, SharedState& state) {
    const std::string email = Text(fields, "email");
    const std::string password = Text(fields, "password");
    ProfileChange profile;
    // Checked before an account is created, so that a bad name or photo address does not leave a
    // new account behind an error reply.
    if (std::optional<HttpReply> bad = ReadProfileChange(fields, profile)) return std::move(*bad);
    if (email.empty() && password.empty()) {
        // Neither: a guest account, which accounts:update can give an e-mail and password later.
        Core::Result<Core::Session> guest = state.core.CreateGuestAccount();
        if (!guest.Ok()) return Internal(state, guest.error);
        return NewAccount(state, std::move(guest.value), profile);
    }
    // Only one of the two can be missing here, since the guest case above took the requests with
    // neither.
    if (email.empty()) return Error(400, "MISSING_EMAIL");
    if (password.empty()) return Error(400, "MISSING_PASSWORD");
    // Address and password are tested ahead of CreateAccount so that each gets its own protocol
    // code; from CreateAccount's errors only the taken address is singled out below.
    if (!Core::Accounts::CheckEmail(email).Ok()) return Error(400, "INVALID_EMAIL");
    if (Core::Status weak = Core::Accounts::CheckPassword(password); !weak.Ok()) {
        return Error(400, "WEAK_PASSWORD : " + weak.error);
    }
    Core::Result<Core::Session> session = state.core.CreateAccount(email, password);
    if (!session.Ok()) {
        if (IsStorageFault(session.error)) return Internal(state, session.error);
        // Matched by wording: the sign-up error says "already exists", the provider sign-in
        // further down "exists already". Changing the core's sentence would turn EMAIL_EXISTS into
        // INVALID_ARGUMENT.
        if (session.error.find("already exists") != std::string::npos) return Error(400, "EMAIL_EXISTS");
        return Error(400, "INVALID_ARGUMENT : " + session.error);
    }
    return NewAccount(state, std::move(session.value), profile);
}

HttpReply SignInWithPassword(const Json& fields, const HttpRequest& request, SharedState& state) {
    const std::string email = Text(fields, "email");
    const std::string password = Text(fields, "password");
    if (email.empty()) return Error(400, "MISSING_EMAIL");
    if (password.empty()) return Error(400, "MISSING_PASSWORD");
    // Failures are slowed per account and client address where the address is the client's
    // own: on loopback every local program (and a proxy in front) shares one. A refresh token
    // the device holds for the account lets its owner past others' failures.
    const bool sharedAddress =
        request.remoteAddress.starts_with("127.") || request.remoteAddress == "::1" || request.remoteAddress.empty();
    // An empty address stands for one that says nothing about who is calling. The refresh token is
    // optional here, and Text gives empty text when the request has none.
    Core::Result<Core::Session> session = state.core.SignIn(
        email, password, sharedAddress ? std::string() : request.remoteAddress, Text(fields, "refreshToken"));
    if (!session.Ok()) {
        if (IsStorageFault(session.error)) return Internal(state, session.error);
        // The core's sentence follows the code so that the client can show it; the prefix must
        // match the one PasswordRefusal tests.
        if (session.error.starts_with("too many failed sign-ins")) {
            return Error(400, "TOO_MANY_ATTEMPTS_TRY_LATER : " + session.error);
        }
        // Whatever else went wrong gets this one code, so the reply does not tell an unknown
        // address from a wrong password.
        return Error(400, "INVALID_LOGIN_CREDENTIALS");
    }
    Json reply = SessionFields(state, session.value, "identitytoolkit#VerifyPasswordResponse");
    reply["registered"] = true;
    return JsonReply(200, reply.dump());
}

// postBody carries "access_token=<token>&providerId=facebook.com"; the core names the
// provider without its domain ("facebook").
HttpReply SignInWithIdp(const Json& fields, SharedState& state) {
    // postBody is a form packed inside one field of the outer body, so it is decoded a second time
    // here, even when the outer body was a form too.
    auto post = ParseQuery(Text(fields, "postBody"));
    if (!post) return Error(400, "INVALID_IDP_RESPONSE : postBody is not form-encoded");
    std::string accessToken;
    std::string providerId;
    for (const auto& [key, value] : *post) {
        if (key == "access_token") accessToken = value;
        if (key == "providerId") providerId = value;
    }
    if (providerId.empty()) return Error(400, "MISSING_PROVIDER_ID");
    if (accessToken.empty()) return Error(400, "INVALID_IDP_RESPONSE : postBody needs access_token");
    std::string provider = providerId;
    // "facebook.com" has 12 characters and is cut to 8, "facebook". A name without the ending goes
    // to the core unchanged. providerId itself is kept whole for the reply.
    if (provider.ends_with(".com")) provider.resize(provider.size() - 4);
    Core::Result<Core::Session> session = state.core.SignInWithProvider(provider, accessToken);
    if (!session.Ok()) {
        if (IsStorageFault(session.error)) return Internal(state, session.error);
        if (session.error.find("exists already") != std::string::npos) return Error(400, "EMAIL_EXISTS");
        // Compared as a whole, so the core's text must be exactly this for the caller to learn
        // that the provider, not the token, was refused.
        if (session.error == "unknown sign-in provider") return Error(400, "INVALID_PROVIDER_ID");
        return Error(400, "INVALID_IDP_RESPONSE");
    }
    Json reply = SessionFields(state, session.value, "identitytoolkit#VerifyAssertionResponse");
    reply["providerId"] = providerId;
    reply["photoUrl"] = session.value.user.photoUrl;
    return JsonReply(200, reply.dump());
}

// The identity behind the body's idToken, or the error reply.
std::optional<Core::Identity> IdentityOrReply(const Json& fields, SharedState& state, HttpReply& reply) {
    // `reply` is written only when nothing is returned; callers pass an empty HttpReply and send
    // it back in that case alone.
    const std::string token = Text(fields, "idToken");
    if (token.empty()) {
        reply = Error(400, "MISSING_ID_TOKEN");
        return std::nullopt;
    }
    Core::Result<Core::Identity> identity = state.core.Authenticate(token);
    if (identity.Ok()) return identity.value;
    if (IsStorageFault(identity.error)) {
        reply = Internal(state, identity.error);
        return std::nullopt;
    }
    // Authenticate has refused the token, so a second question finds out why: if the core still
    // knows an end time for the session, it has run out and the client can refresh it; otherwise
    // the token is unknown. A failure of this second lookup also reads as INVALID_ID_TOKEN.
    Core::Result<std::optional<int64_t>> session = state.core.SessionExpires(token);
    reply = Error(400, session.Ok() && session.value ? "TOKEN_EXPIRED" : "INVALID_ID_TOKEN");
    return std::nullopt;
}

// The core keeps times in seconds; 1700000000 becomes "1700000000000".
std::string Millis(int64_t seconds) { return std::to_string(seconds * 1000); }

// One entry for each way to sign in: the password, if there is one with an address, then the
// linked providers. An account with neither, such as a new guest, gives an empty array.
Json ProviderUserInfo(const Core::BackendCore::AccountDetails& details) {
    Json providers = Json::array();
    if (details.hasPassword && !details.user.email.empty()) {
        providers.push_back({{"providerId", "password"},
                             {"federatedId", details.user.email},
                             {"email", details.user.email},
                             {"rawId", details.user.email},
                             {"displayName", details.user.displayName},
                             {"photoUrl", details.user.photoUrl}});
    }
    // The reverse of SignInWithIdp: the core's "facebook" goes out as "facebook.com". No e-mail is
    // listed here, because a link holds just the provider and its subject.
    for (const auto& [provider, subject] : details.links) {
        providers.push_back({{"providerId", provider + ".com"},
                             {"federatedId", subject},
                             {"rawId", subject},
                             {"displayName", details.user.displayName},
                             {"photoUrl", details.user.photoUrl}});
    }
    return providers;
}

HttpReply Lookup(const Json& fields, SharedState& state) {
    HttpReply refused;
    std::optional<Core::Identity> who = IdentityOrReply(fields, state, refused);
    if (!who) return refused;
    Core::Result<Core::BackendCore::AccountDetails> details = state.core.DetailsOf(*who);
    // The token was accepted a moment ago, so a failure here is treated as the server's fault
    // whatever its text says.
    if (!details.Ok()) return Internal(state, details.error);
    // validSince falls back to the creation time while it is not above zero: with created 1000 and
    // validSince 0 the reply says "1000".
    const Core::BackendCore::AccountDetails& d = details.value;
    // The hosted protocol's forms: milliseconds, as text but for passwordUpdatedAt; validSince in seconds.
    Json entry = {{"localId", d.user.id},
                  {"email", d.user.email},
                  {"emailVerified", d.emailVerified},
                  {"displayName", d.user.displayName},
                  {"photoUrl", d.user.photoUrl},
                  {"providerUserInfo", ProviderUserInfo(d)},
                  {"validSince", std::to_string(d.times.validSince > 0 ? d.times.validSince : d.times.created)},
                  {"lastLoginAt", Millis(d.times.lastLogin)},
                  {"createdAt", Millis(d.times.created)}};
    // Added only for accounts with a password, so a client can take the field's absence to mean
    // there is none. It is a JSON number, unlike the times above.
    if (d.hasPassword) entry["passwordUpdatedAt"] = d.times.passwordUpdated * 1000;
    return JsonReply(200,
                     Json{{"kind", "identitytoolkit#GetAccountInfoResponse"}, {"users", Json::array({entry})}}.dump());
}

// Answered alike whether or not an account has the address, so addresses cannot be probed.
HttpReply SendPasswordReset(const Json& fields, SharedState& state) {
    const std::string email = Text(fields, "email");
    if (email.empty()) return Error(400, "MISSING_EMAIL");
    if (!Core::Accounts::CheckEmail(email).Ok()) return Error(400, "INVALID_EMAIL");
    if (Core::Status sent = state.core.SendPasswordReset(email); !sent.Ok()) return Internal(state, sent.error);
    // The address is the one the caller sent, not one read from an account, so the reply gives
    // nothing new away.
    return JsonReply(200, Json{{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"}, {"email", email}}.dump());
}

HttpReply SendOobCode(const Json& fields, SharedState& state) {
    const std::string requestType = Text(fields, "requestType");
    // Branches off before IdentityOrReply: someone who forgot the password has no token to show.
    // Verification goes on below and needs one, since it is for the caller's own address.
    if (requestType == "PASSWORD_RESET") return SendPasswordReset(fields, state);
    if (requestType != "VERIFY_EMAIL")
        return Error(400, "INVALID_REQ_TYPE : VERIFY_EMAIL and PASSWORD_RESET are served");
    HttpReply refused;
    std::optional<Core::Identity> who = IdentityOrReply(fields, state, refused);
    if (!who) return refused;
    // The core receives the link's beginning, because the server knows its public base address.
    // The address mailed comes from the account, so an "email" field in the request has no effect
    // here.
    Core::Result<Core::UserInfo> user = state.core.SendEmailVerification(*who, VerificationLink(state));
    if (!user.Ok()) {
        if (IsStorageFault(user.error)) return Internal(state, user.error);
        return Error(400, "INVALID_EMAIL : " + user.error);
    }
    return JsonReply(
        200, Json{{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"}, {"email", user.value.email}}.dump());
}

// Shared shape of the update reply; UpdateSignedIn adds new tokens to it when a password change
// produced a session.
Json AccountInfoReply(const Core::UserInfo& user, bool emailVerified) {
    return Json{{"kind", "identitytoolkit#SetAccountInfoResponse"},
                {"localId", user.id},
                {"email", user.email},
                {"displayName", user.displayName},
                {"photoUrl", user.photoUrl},
                {"emailVerified", emailVerified}};
}

// Common to ChangePassword and AttachEmail. The order matters for the first and last steps:
// storage faults must be caught before the fallthrough, which quotes the core's text to the
// caller.
HttpReply PasswordRefusal(SharedState& state, const std::string& error) {
    if (IsStorageFault(error)) return Internal(state, error);
    if (error == Core::BackendCore::emailTaken) return Error(400, "EMAIL_EXISTS");
    if (error.starts_with("too many failed sign-ins")) return Error(400, "TOO_MANY_ATTEMPTS_TRY_LATER : " + error);
    if (error == "wrong e-mail or password") return Error(400, "INVALID_LOGIN_CREDENTIALS");
    return Error(400, "INVALID_ARGUMENT : " + error);
}

// The signed-in caller's account: a guest takes an e-mail and password (keeping its id and
// village); a password account takes another e-mail and password, or a new password alone,
// proved by currentPassword (this server's addition: a token alone cannot); the display
// name and photo address change freely.
HttpReply UpdateSignedIn(const Json& fields, SharedState& state) {
    HttpReply refused;
    std::optional<Core::Identity> who = IdentityOrReply(fields, state, refused);
    if (!who) return refused;
    const std::string email = Text(fields, "email");
    const std::string password = Text(fields, "password");
    const std::string current = Text(fields, "currentPassword");
    ProfileChange profile;
    if (std::optional<HttpReply> bad = ReadProfileChange(fields, profile)) return std::move(*bad);
    // E-mail and password give four cases. An e-mail alone stops here; a password alone is a
    // password change; both attach an address; neither leaves just the profile to update.
    if (!email.empty() && password.empty()) return Error(400, "MISSING_PASSWORD : an e-mail comes with a password");
    // Password, e-mail and profile are all checked before the first write, so a malformed field
    // cannot leave the request half done.
    if (!password.empty()) {
        if (Core::Status weak = Core::Accounts::CheckPassword(password); !weak.Ok()) {
            return Error(400, "WEAK_PASSWORD : " + weak.error);
        }
    }
    if (!email.empty() && !Core::Accounts::CheckEmail(email).Ok()) return Error(400, "INVALID_EMAIL");
    // Stays unset unless ChangePassword hands back a new session, and so decides later whether the
    // reply carries tokens.
    std::optional<Core::Session> session;
    if (!password.empty()) {
        Core::Result<Core::UserInfo> user = state.core.AccountOf(*who);
        if (!user.Ok()) return Internal(state, user.error);
        // An account without an e-mail is a guest. It has no password to prove, so currentPassword
        // is asked of the others alone; a token by itself is not enough to change their password.
        const bool guest = user.value.email.empty();
        if (!guest && current.empty())
            return Error(400, "MISSING_PASSWORD : currentPassword, the account's password now");
        if (email.empty()) {
            if (guest) return Error(400, "MISSING_EMAIL : a guest takes an e-mail with its password");
            Core::Result<Core::Session> changed = state.core.ChangePassword(*who, current, password);
            if (!changed.Ok()) return PasswordRefusal(state, changed.error);
            session = std::move(changed.value);
            // The account's other sessions ended; their streams end now.
            state.Broadcast([](Session& stream) { stream.CheckAuth(); });
        } else {
            // For a guest `current` may be empty. This call yields account data rather than a
            // session, so the reply to an attached e-mail has no tokens.
            Core::Result<Core::UserInfo> attached = state.core.AttachEmail(*who, current, email, password);
            if (!attached.Ok()) return PasswordRefusal(state, attached.error);
        }
    }
    // Comes after the password step, so a refused password also leaves name and photo as they
    // were. `who` was resolved before the password change and goes on being used, although the
    // token it came from may have ended.
    if (profile.Any()) {
        Core::Result<Core::UserInfo> updated = state.core.UpdateProfile(*who, profile.displayName, profile.photoUrl);
        if (!updated.Ok()) return Internal(state, updated.error);
    }
    // Read back from the core instead of assembled from the request, so the reply shows the stored
    // state after all steps, also when the request changed nothing.
    Core::Result<Core::UserInfo> user = state.core.AccountOf(*who);
    if (!user.Ok()) return Internal(state, user.error);
    Core::Result<bool> verified = state.core.EmailVerified(*who);
    if (!verified.Ok()) return Internal(state, verified.error);
    Json reply = AccountInfoReply(user.value, verified.value);
    // A new password ended the sessions the caller had: the new one comes back whether asked or not.
    if (session) {
        reply["idToken"] = session->idToken;
        reply["refreshToken"] = session->refreshToken;
        reply["expiresIn"] = ExpiresIn(state, *session);
    }
    return JsonReply(200, reply.dump());
}

HttpReply Update(const Json& fields, SharedState& state) {
    const std::string code = Text(fields, "oobCode");
    // A code takes precedence over a token. The test is for presence, so an empty idToken also
    // goes to UpdateSignedIn and is answered with MISSING_ID_TOKEN, not with the general hint
    // below.
    if (code.empty() && fields.contains("idToken")) return UpdateSignedIn(fields, state);
    if (code.empty()) return Error(400, "INVALID_ARGUMENT : oobCode (e-mail verification) or idToken with the changes");
    // The code alone proves the address, so no sign-in is needed: the mail may be opened on
    // another device.
    Core::Result<Core::UserInfo> user = state.core.ConfirmEmail(code);
    if (!user.Ok()) {
        if (IsStorageFault(user.error)) return Internal(state, user.error);
        return Error(400, "INVALID_OOB_CODE");
    }
    return JsonReply(200, Json{{"kind", "identitytoolkit#SetAccountInfoResponse"},
                               {"localId", user.value.id},
                               {"email", user.value.email},
                               {"emailVerified", true}}
                              .dump());
}

HttpReply ResetPassword(const Json& fields, SharedState& state) {
    const std::string code = Text(fields, "oobCode");
    if (code.empty()) return Error(400, "MISSING_OOB_CODE");
    const std::string password = Text(fields, "newPassword");
    // A weak password is refused before the core sees the code, so this attempt does not use the
    // code up.
    if (!password.empty()) {
        if (Core::Status weak = Core::Accounts::CheckPassword(password); !weak.Ok()) {
            return Error(400, "WEAK_PASSWORD : " + weak.error);
        }
    }
    // Without a new password the code is only looked at, as a reset page does before asking for one.
    Core::Result<std::string> email =
        password.empty() ? state.core.CheckResetCode(code) : state.core.ResetPassword(code, password);
    if (!email.Ok()) {
        if (IsStorageFault(email.error)) return Internal(state, email.error);
        return Error(400, "INVALID_OOB_CODE");
    }
    // Only a real reset touches sessions; looking at a code leaves the streams alone. The recheck
    // must follow the reset, or it would still find the old sessions valid.
    if (!password.empty()) state.Broadcast([](Session& stream) { stream.CheckAuth(); });
    return JsonReply(200, Json{{"kind", "identitytoolkit#ResetPasswordResponse"},
                               {"email", email.value},
                               {"requestType", "PASSWORD_RESET"}}
                              .dump());
}

HttpReply Delete(const Json& fields, SharedState& state) {
    HttpReply refused;
    std::optional<Core::Identity> who = IdentityOrReply(fields, state, refused);
    if (!who) return refused;
    // Whether the player's data outlives the account is a server option, passed along rather than
    // decided here.
    if (Core::Status status = state.core.DeleteAccount(*who, state.options.keepDeletedPlayers); !status.Ok()) {
        return Internal(state, status.error);
    }
    // After the deletion, so that streams of this account find their token gone when they check.
    state.Broadcast([](Session& stream) { stream.CheckAuth(); });
    return JsonReply(200, Json{{"kind", "identitytoolkit#DeleteAccountResponse"}}.dump());
}

HttpReply SignOut(const Json& fields, SharedState& state) {
    // The token is handed to the core without IdentityOrReply, so one that has expired is not
    // turned away here with TOKEN_EXPIRED.
    const std::string token = Text(fields, "idToken");
    if (token.empty()) return Error(400, "MISSING_ID_TOKEN");
    if (Core::Status status = state.core.SignOut(token); !status.Ok()) return Internal(state, status.error);
    // Streams opened with that token end now rather than at their next check.
    state.Broadcast([](Session& session) { session.CheckAuth(); });
    return JsonReply(200, "{}");
}

}  // namespace

// The query key must stay the one HandleVerificationLink reads, or mailed links would reach the
// page without a code.
std::string VerificationLink(const SharedState& state) { return state.baseUrl + "/emailVerification?oobCode="; }

// Method, then body, then action: an unknown action with a broken body is answered 400, not 404.
// Action names match exactly, case included.
HttpReply HandleAccounts(const HttpRequest& request, SharedState& state, const std::string& action) {
    if (request.method != "POST") return PostOnly("METHOD_NOT_ALLOWED : accounts take POST");
    std::optional<Json> fields = Fields(request);
    if (!fields) return Error(400, "INVALID_JSON : the body must be a JSON object");
    if (action == "signUp") return SignUp(*fields, state);
    if (action == "signInWithPassword") return SignInWithPassword(*fields, request, state);
    if (action == "signInWithIdp") return SignInWithIdp(*fields, state);
    if (action == "lookup") return Lookup(*fields, state);
    if (action == "sendOobCode") return SendOobCode(*fields, state);
    if (action == "update") return Update(*fields, state);
    if (action == "signOut") return SignOut(*fields, state);
    if (action == "delete") return Delete(*fields, state);
    if (action == "resetPassword") return ResetPassword(*fields, state);
    return Error(404, "UNKNOWN_ACTION : accounts:" + action);
}

// Trades a refresh token for a session. This endpoint uses snake_case names in both directions,
// unlike the account actions, so it builds its own reply instead of using SessionFields.
HttpReply HandleToken(const HttpRequest& request, SharedState& state) {
    if (request.method != "POST") return PostOnly("METHOD_NOT_ALLOWED : the token endpoint takes POST");
    std::optional<Json> fields = Fields(request);
    if (!fields) return Error(400, "INVALID_JSON : the body must be a JSON object or a form");
    if (Text(*fields, "grant_type") != "refresh_token") return Error(400, "INVALID_GRANT_TYPE");
    const std::string refreshToken = Text(*fields, "refresh_token");
    if (refreshToken.empty()) return Error(400, "MISSING_REFRESH_TOKEN");
    // The reply takes the refresh token from the returned session, not from the request, so
    // clients should store what comes back.
    Core::Result<Core::Session> session = state.core.Refresh(refreshToken);
    if (!session.Ok()) {
        if (IsStorageFault(session.error)) return Internal(state, session.error);
        // A refusal that is not a storage fault gets this one code, which tells the client to sign
        // in again.
        return Error(400, "TOKEN_EXPIRED");
    }
    const Json reply = {{"expires_in", ExpiresIn(state, session.value)},
                        {"token_type", "Bearer"},
                        {"refresh_token", session.value.refreshToken},
                        {"id_token", session.value.idToken},
                        {"user_id", session.value.user.id},
                        {"project_id", ""}};
    return JsonReply(200, reply.dump());
}

// Opened in a browser from a mail, so it answers in plain text instead of JSON.
HttpReply HandleVerificationLink(const HttpRequest& request, SharedState& state) {
    HttpReply reply;
    reply.contentType = "text/plain; charset=utf-8";
    const std::string* code = request.Query("oobCode");
    // A missing code becomes a failed Result, so it shares the branch and the text of a bad one.
    // "no code" lacks the storage prefix and is therefore not logged.
    Core::Result<Core::UserInfo> user =
        code ? state.core.ConfirmEmail(*code) : Core::Result<Core::UserInfo>::Fail("no code");
    if (!user.Ok()) {
        if (IsStorageFault(user.error)) state.Log("500 e-mail verification: " + user.error);
        reply.status = 400;
        reply.body = "This verification link is unknown, used or expired. Ask the game for a new one.\n";
        return reply;
    }
    reply.body = "Your e-mail address " + user.value.email + " is verified. You can close this page.\n";
    return reply;
}

}  // namespace Server
