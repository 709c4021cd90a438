#include "server/AccountApi.h"

#include <nlohmann/json.hpp>

#include "core/Accounts.h"
#include "core/BackendCore.h"
#include "server/SharedState.h"
#include "server/UrlText.h"

namespace Server {
namespace {

using Json = nlohmann::ordered_json;

// The hosted protocol's error shape: the name first, then " : " and a hint where one helps.
HttpReply Error(int status, const std::string& message) {
    const Json body = {{"error",
                        {{"code", status},
                         {"message", message},
                         {"errors", Json::array({{{"message", message}, {"domain", "global"}, {"reason", "invalid"}}})}}}};
    // The message may quote the request (an unknown action), which need not be UTF-8.
    return JsonReply(status, body.dump(-1, ' ', false, Json::error_handler_t::replace));
}

HttpReply PostOnly(const std::string& message) {
    HttpReply reply = Error(405, message);
    reply.headers.emplace_back("Allow", "POST");
    return reply;
}

HttpReply Internal(SharedState& state, const std::string& error) {
    state.Log("500 accounts: " + error);
    return Error(500, "INTERNAL_ERROR");
}

bool IsStorageFault(const std::string& error) { return error.starts_with("database error"); }

// A JSON object body, or a form body; absent when neither.
std::optional<Json> Fields(const HttpRequest& request) {
    if (request.Header("content-type").starts_with("application/x-www-form-urlencoded")) {
        auto pairs = ParseQuery(request.body);
        if (!pairs) return std::nullopt;
        Json fields = Json::object();
        for (auto& [key, value] : *pairs) fields[key] = value;
        return fields;
    }
    Json body = Json::parse(request.body.empty() ? std::string("{}") : request.body, nullptr, false);
    if (!body.is_object()) return std::nullopt;
    return body;
}

std::string Text(const Json& fields, const char* key) {
    const auto found = fields.find(key);
    return found != fields.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string ExpiresIn(const SharedState& state, const Core::Session& session) {
    return std::to_string(std::max<int64_t>(0, session.expires - state.Now()));
}

Json SessionFields(const SharedState& state, const Core::Session& session, const char* kind) {
    return Json{{"kind", kind},
                {"localId", session.user.id},
                {"email", session.user.email},
                {"displayName", session.user.displayName},
                {"idToken", session.idToken},
                {"refreshToken", session.refreshToken},
                {"expiresIn", ExpiresIn(state, session)}};
}

HttpReply SignUp(const Json& fields, SharedState& state) {
    const std::string email = Text(fields, "email");
    const std::string password = Text(fields, "password");
    if (email.empty()) return Error(400, "MISSING_EMAIL");
    if (password.empty()) return Error(400, "MISSING_PASSWORD");
    if (!Core::Accounts::CheckEmail(email).Ok()) return Error(400, "INVALID_EMAIL");
    if (Core::Status weak = Core::Accounts::CheckPassword(password); !weak.Ok()) {
        return Error(400, "WEAK_PASSWORD : " + weak.error);
    }
    Core::Result<Core::Session> session = state.core.CreateAccount(email, password);
    if (!session.Ok()) {
        if (IsStorageFault(session.error)) return Internal(state, session.error);
        if (session.error.find("already exists") != std::string::npos) return Error(400, "EMAIL_EXISTS");
        return Error(400, "INVALID_ARGUMENT : " + session.error);
    }
    return JsonReply(200, SessionFields(state, session.value, "identitytoolkit#SignupNewUserResponse").dump());
}

HttpReply SignInWithPassword(const Json& fields, const HttpRequest& request, SharedState& state) {
    const std::string email = Text(fields, "email");
    const std::string password = Text(fields, "password");
    if (email.empty()) return Error(400, "MISSING_EMAIL");
    if (password.empty()) return Error(400, "MISSING_PASSWORD");
    // Failures are slowed per account and client address where the address is the client's
    // own: on loopback every local program (and a proxy in front) shares one. A refresh token
    // the device holds for the account lets its owner past others' failures.
    const bool sharedAddress = request.remoteAddress.starts_with("127.") || request.remoteAddress == "::1" ||
                               request.remoteAddress.empty();
    Core::Result<Core::Session> session = state.core.SignIn(
        email, password, sharedAddress ? std::string() : request.remoteAddress, Text(fields, "refreshToken"));
    if (!session.Ok()) {
        if (IsStorageFault(session.error)) return Internal(state, session.error);
        if (session.error.starts_with("too many failed sign-ins")) {
            return Error(400, "TOO_MANY_ATTEMPTS_TRY_LATER : " + session.error);
        }
        return Error(400, "INVALID_LOGIN_CREDENTIALS");
    }
    Json reply = SessionFields(state, session.value, "identitytoolkit#VerifyPasswordResponse");
    reply["registered"] = true;
    return JsonReply(200, reply.dump());
}

// postBody carries "access_token=<token>&providerId=facebook.com"; the core names the
// provider without its domain ("facebook").
HttpReply SignInWithIdp(const Json& fields, SharedState& state) {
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
    if (provider.ends_with(".com")) provider.resize(provider.size() - 4);
    Core::Result<Core::Session> session = state.core.SignInWithProvider(provider, accessToken);
    if (!session.Ok()) {
        if (IsStorageFault(session.error)) return Internal(state, session.error);
        if (session.error.find("exists already") != std::string::npos) return Error(400, "EMAIL_EXISTS");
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
    Core::Result<std::optional<int64_t>> session = state.core.SessionExpires(token);
    reply = Error(400, session.Ok() && session.value ? "TOKEN_EXPIRED" : "INVALID_ID_TOKEN");
    return std::nullopt;
}

HttpReply Lookup(const Json& fields, SharedState& state) {
    HttpReply refused;
    std::optional<Core::Identity> who = IdentityOrReply(fields, state, refused);
    if (!who) return refused;
    Core::Result<Core::UserInfo> user = state.core.AccountOf(*who);
    if (!user.Ok()) return Internal(state, user.error);
    Core::Result<bool> verified = state.core.EmailVerified(*who);
    if (!verified.Ok()) return Internal(state, verified.error);
    const Json entry = {{"localId", user.value.id},
                        {"email", user.value.email},
                        {"emailVerified", verified.value},
                        {"displayName", user.value.displayName},
                        {"photoUrl", user.value.photoUrl}};
    return JsonReply(200, Json{{"kind", "identitytoolkit#GetAccountInfoResponse"}, {"users", Json::array({entry})}}.dump());
}

HttpReply SendOobCode(const Json& fields, SharedState& state) {
    if (Text(fields, "requestType") != "VERIFY_EMAIL") return Error(400, "INVALID_REQ_TYPE : only VERIFY_EMAIL is served");
    HttpReply refused;
    std::optional<Core::Identity> who = IdentityOrReply(fields, state, refused);
    if (!who) return refused;
    Core::Result<Core::UserInfo> user = state.core.SendEmailVerification(*who, VerificationLink(state));
    if (!user.Ok()) {
        if (IsStorageFault(user.error)) return Internal(state, user.error);
        return Error(400, "INVALID_EMAIL : " + user.error);
    }
    return JsonReply(200, Json{{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"}, {"email", user.value.email}}
                              .dump());
}

// A signed-in password account takes another e-mail and password (a guest keeping its
// village); this server asks for the current password too, so a token alone cannot.
HttpReply AttachEmail(const Json& fields, SharedState& state) {
    HttpReply refused;
    std::optional<Core::Identity> who = IdentityOrReply(fields, state, refused);
    if (!who) return refused;
    const std::string email = Text(fields, "email");
    const std::string password = Text(fields, "password");
    const std::string current = Text(fields, "currentPassword");
    if (email.empty()) return Error(400, "MISSING_EMAIL");
    if (password.empty()) return Error(400, "MISSING_PASSWORD");
    if (current.empty()) return Error(400, "MISSING_PASSWORD : currentPassword, the account's password now");
    if (!Core::Accounts::CheckEmail(email).Ok()) return Error(400, "INVALID_EMAIL");
    if (Core::Status weak = Core::Accounts::CheckPassword(password); !weak.Ok()) {
        return Error(400, "WEAK_PASSWORD : " + weak.error);
    }
    Core::Result<Core::UserInfo> user = state.core.AttachEmail(*who, current, email, password);
    if (!user.Ok()) {
        if (IsStorageFault(user.error)) return Internal(state, user.error);
        if (user.error == Core::BackendCore::emailTaken) return Error(400, "EMAIL_EXISTS");
        if (user.error.starts_with("too many failed sign-ins")) return Error(400, "TOO_MANY_ATTEMPTS_TRY_LATER : " + user.error);
        if (user.error == "wrong e-mail or password") return Error(400, "INVALID_LOGIN_CREDENTIALS");
        return Error(400, "INVALID_ARGUMENT : " + user.error);
    }
    return JsonReply(200, Json{{"kind", "identitytoolkit#SetAccountInfoResponse"},
                               {"localId", user.value.id},
                               {"email", user.value.email},
                               {"displayName", user.value.displayName},
                               {"emailVerified", false}}
                              .dump());
}

HttpReply Update(const Json& fields, SharedState& state) {
    const std::string code = Text(fields, "oobCode");
    if (code.empty() && fields.contains("idToken")) return AttachEmail(fields, state);
    if (code.empty()) return Error(400, "INVALID_ARGUMENT : oobCode (e-mail verification) or idToken with email and password");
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

HttpReply SignOut(const Json& fields, SharedState& state) {
    const std::string token = Text(fields, "idToken");
    if (token.empty()) return Error(400, "MISSING_ID_TOKEN");
    if (Core::Status status = state.core.SignOut(token); !status.Ok()) return Internal(state, status.error);
    // Streams opened with that token end now rather than at their next check.
    state.Broadcast([](Session& session) { session.CheckAuth(); });
    return JsonReply(200, "{}");
}

}  // namespace

std::string VerificationLink(const SharedState& state) { return state.baseUrl + "/emailVerification?oobCode="; }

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
    return Error(404, "UNKNOWN_ACTION : accounts:" + action);
}

HttpReply HandleToken(const HttpRequest& request, SharedState& state) {
    if (request.method != "POST") return PostOnly("METHOD_NOT_ALLOWED : the token endpoint takes POST");
    std::optional<Json> fields = Fields(request);
    if (!fields) return Error(400, "INVALID_JSON : the body must be a JSON object or a form");
    if (Text(*fields, "grant_type") != "refresh_token") return Error(400, "INVALID_GRANT_TYPE");
    const std::string refreshToken = Text(*fields, "refresh_token");
    if (refreshToken.empty()) return Error(400, "MISSING_REFRESH_TOKEN");
    Core::Result<Core::Session> session = state.core.Refresh(refreshToken);
    if (!session.Ok()) {
        if (IsStorageFault(session.error)) return Internal(state, session.error);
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

HttpReply HandleVerificationLink(const HttpRequest& request, SharedState& state) {
    HttpReply reply;
    reply.contentType = "text/plain; charset=utf-8";
    const std::string* code = request.Query("oobCode");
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
