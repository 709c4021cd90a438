/*
 * Checks a device's HTTP requests, calls the core with the caller's identity and turns the result
 * into a reply or a stream. Each handler tests method and input first and the token after that, so
 * a malformed request gets its 400 or 405 whatever its token is. Registering yields the push token
 * that the message stream is later opened with. The handlers keep no state of their own; what
 * lasts is behind `state`.
 */
#include "server/DeviceApi.h"

#include <nlohmann/json.hpp>

#include "server/Caller.h"
#include "server/SharedState.h"

namespace Server {
namespace {

using Json = nlohmann::ordered_json;

// The text may quote the request (an unknown action), which need not be UTF-8.
HttpReply Error(int status, const std::string& text) {
    return JsonReply(status, Json{{"error", text}}.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// HTTP asks a 405 to name the methods that are allowed, hence the extra header.
HttpReply PostOnly(const std::string& text) {
    HttpReply reply = Error(405, text);
    reply.headers.emplace_back("Allow", "POST");
    return reply;
}

// Sorted by the beginning of the core's error text. Only a database error is logged, and its
// detail is kept from the device; other texts go out as they are.
HttpReply CoreError(const std::string& error, SharedState& state) {
    if (error.starts_with("permission denied")) return Error(401, "Permission denied");
    if (error.starts_with("database error")) {
        state.Log("500 device: " + error);
        return Error(500, "Internal error; try again later");
    }
    return Error(400, error);
}

// `reply` is written only when the result is empty, so a handler may send it only in that case.
std::optional<Caller> CallerOrReply(const HttpRequest& request, SharedState& state, HttpReply& reply) {
    bool expired = false;
    std::optional<Caller> caller = Authenticate(request, state, expired);
    if (!caller) reply = Error(401, expired ? "Auth token is expired" : "Auth token is invalid");
    return caller;
}

// Malformed JSON, arrays and plain values all come back empty: a failed parse gives a discarded
// value, which is no object.
std::optional<Json> ObjectBody(const HttpRequest& request) {
    Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object()) return std::nullopt;
    return body;
}

}  // namespace

Routed HandlePush(const HttpRequest& request, SharedState& state, const std::string& action) {
    if (action == "register") {
        if (request.method != "POST") return Routed{PostOnly("register with POST"), std::nullopt};
        std::optional<Json> body = ObjectBody(request);
        // The default iterator only gives the expression a value when there is no body; the
        // `!body` test below comes first, so it is never compared.
        const auto installation = body ? body->find("installation") : Json::iterator{};
        if (!body || installation == body->end() || !installation->is_string()) {
            return Routed{Error(400, "the body must be {\"installation\": \"<this installation's id>\"}"),
                          std::nullopt};
        }
        HttpReply refused;
        std::optional<Caller> caller = CallerOrReply(request, state, refused);
        if (!caller) return Routed{refused, std::nullopt};
        // `installation` points into `body`, which has to stay alive and unchanged up to this
        // call.
        Core::Result<std::string> token =
            state.core.RegisterInstallation(caller->identity, installation->get_ref<const std::string&>());
        if (!token.Ok()) return Routed{CoreError(token.error, state), std::nullopt};
        return Routed{JsonReply(200, Json{{"token", token.value}}.dump()), std::nullopt};
    }
    if (action == "messages") {
        if (request.method != "GET" || !WantsEventStream(request)) {
            return Routed{Error(400, "open the messages as an event stream (Accept: text/event-stream)"), std::nullopt};
        }
        const std::string* token = request.Query("token");
        // Covers both a missing parameter (a null pointer) and an empty one, as in "?token=".
        if (!token || token->empty()) return Routed{Error(400, "the stream needs ?token=<push token>"), std::nullopt};
        // Only the account the registration belongs to watches its messages.
        HttpReply refused;
        std::optional<Caller> caller = CallerOrReply(request, state, refused);
        if (!caller) return Routed{refused, std::nullopt};
        // Authentication can succeed for a caller without an account, so being signed in is a
        // separate test.
        if (!caller->identity.SignedIn()) return Routed{Error(401, "Permission denied"), std::nullopt};
        // The reply stays empty because the stream in the second member is what answers.
        return Routed{HttpReply{}, StreamFor(StreamSpec::Kind::Push, *token, *caller, state)};
    }
    return Routed{Error(404, "unknown push action " + action), std::nullopt};
}

HttpReply HandleEvents(const HttpRequest& request, SharedState& state) {
    if (request.method != "POST") return PostOnly("log events with POST");
    std::optional<Json> body = ObjectBody(request);
    if (!body) return Error(400, "the body must be a JSON object {\"name\", \"valueToSum\", \"params\"}");
    const auto name = body->find("name");
    if (name == body->end() || !name->is_string()) return Error(400, "the event needs a \"name\"");
    // A missing "valueToSum" counts as 0, but one that is present must be a number: an explicit
    // null is refused.
    double value = 0;
    if (const auto sum = body->find("valueToSum"); sum != body->end()) {
        if (!sum->is_number()) return Error(400, "\"valueToSum\" must be a number");
        value = sum->get<double>();
    }
    // The core takes the parameters as JSON text, so a missing "params" becomes an empty object
    // rather than an empty string.
    std::string params = "{}";
    if (const auto found = body->find("params"); found != body->end()) {
        if (!found->is_object()) return Error(400, "\"params\" must be an object");
        params = found->dump();
    }
    HttpReply refused;
    std::optional<Caller> caller = CallerOrReply(request, state, refused);
    if (!caller) return refused;
    // `name` still points into `body` here, so `body` must not be moved from or changed earlier.
    if (Core::Status status = state.core.LogEvent(caller->identity, name->get_ref<const std::string&>(), value, params);
        !status.Ok()) {
        return CoreError(status.error, state);
    }
    return JsonReply(200, "{}");
}

}  // namespace Server
