#include "server/DatabaseApi.h"

#include <nlohmann/json.hpp>

#include "core/ETag.h"
#include "server/Caller.h"
#include "server/SharedState.h"

namespace Server {
namespace {

using Json = nlohmann::ordered_json;

Routed Reply(HttpReply reply) { return Routed{std::move(reply), std::nullopt}; }

HttpReply Error(int status, const std::string& text) { return JsonReply(status, Json{{"error", text}}.dump()); }

// The core's refusals and faults as the hosted database answers them.
HttpReply CoreError(const std::string& error, SharedState& state, const HttpRequest& request) {
    if (error.starts_with("permission denied")) return Error(401, "Permission denied");
    if (error.starts_with("database error")) {
        state.Log("500 " + request.method + " " + request.path + ": " + error);
        return Error(500, "Internal error; try again later");
    }
    return Error(400, error);
}

bool Flag(const HttpRequest& request, const char* header) { return request.Header(header) == "true"; }

std::string Unquoted(std::string tag) {
    if (tag.size() >= 2 && tag.front() == '"' && tag.back() == '"') tag = tag.substr(1, tag.size() - 2);
    return tag;
}

HttpReply ValueReply(const std::optional<std::string>& value, bool withTag) {
    HttpReply reply = JsonReply(200, value ? *value : "null");
    if (withTag) reply.headers.emplace_back("ETag", Core::ETagOf(value));
    return reply;
}

HttpReply Query(const HttpRequest& request, SharedState& state, const Caller& caller, const std::string& path) {
    const std::string* orderBy = request.Query("orderBy");
    const std::string* equalTo = request.Query("equalTo");
    if (!orderBy || !equalTo) return Error(400, "orderBy and equalTo go together");
    const Json field = Json::parse(*orderBy, nullptr, false);
    const Json value = Json::parse(*equalTo, nullptr, false);
    if (!field.is_string()) return Error(400, "orderBy must be a JSON string, for example orderBy=\"playerName\"");
    if (!value.is_string()) return Error(400, "equalTo must be a JSON string, for example equalTo=\"a@b.com\"");
    Core::Result<std::vector<std::string>> keys = state.core.QueryChildKeysEqual(
        caller.identity, path, field.get_ref<const std::string&>(), value.get_ref<const std::string&>());
    if (!keys.Ok()) return CoreError(keys.error, state, request);
    // Keys only: the access rules let nobody read the records this search runs over.
    Json result = Json::object();
    for (const std::string& key : keys.value) result[key] = true;
    return JsonReply(200, result.dump());
}

HttpReply Write(const HttpRequest& request, SharedState& state, const Caller& caller, const std::string& path,
                const std::string& json) {
    std::optional<std::string> ifMatch;
    if (const auto found = request.headers.find("if-match"); found != request.headers.end()) {
        ifMatch = Unquoted(found->second);
    }
    Core::Result<std::string> written = state.core.SetTagged(caller.identity, path, json, ifMatch);
    if (written.error == Core::etagMismatch) {
        Core::Result<std::optional<std::string>> current = state.core.Get(caller.identity, path);
        if (!current.Ok()) return CoreError(current.error, state, request);
        HttpReply reply = ValueReply(current.value, true);
        reply.status = 412;
        return reply;
    }
    if (!written.Ok()) return CoreError(written.error, state, request);
    HttpReply reply = JsonReply(200, request.method == "DELETE" ? "null" : json);
    if (ifMatch || Flag(request, "x-firebase-etag")) reply.headers.emplace_back("ETag", written.value);
    return reply;
}

}  // namespace

Routed HandleDatabase(const HttpRequest& request, SharedState& state, const std::string& path) {
    for (const auto& [name, value] : request.query) {
        if (name != "auth" && name != "orderBy" && name != "equalTo") {
            return Reply(Error(400, "unknown query parameter " + name + " (this server knows auth, orderBy, equalTo)"));
        }
    }
    bool expired = false;
    std::optional<Caller> caller = Authenticate(request, state, expired);
    if (!caller) return Reply(Error(401, expired ? "Auth token is expired" : "Auth token is invalid"));

    if (request.method == "GET" && WantsEventStream(request)) {
        if (request.Query("orderBy")) return Reply(Error(400, "streams of a query are not served; stream a path"));
        // Refusals answer as a plain reply, before the connection turns into a stream.
        Core::Result<std::optional<std::string>> readable = state.core.Get(caller->identity, path);
        if (!readable.Ok()) return Reply(CoreError(readable.error, state, request));
        return Routed{HttpReply{}, StreamFor(StreamSpec::Kind::Database, path, *caller, state)};
    }
    if (request.method == "GET") {
        if (request.Query("orderBy") || request.Query("equalTo")) return Reply(Query(request, state, *caller, path));
        Core::Result<std::optional<std::string>> value = state.core.Get(caller->identity, path);
        if (!value.Ok()) return Reply(CoreError(value.error, state, request));
        return Reply(ValueReply(value.value, Flag(request, "x-firebase-etag")));
    }
    if (request.Query("orderBy") || request.Query("equalTo")) return Reply(Error(400, "queries are for GET only"));
    if (request.method == "PUT") {
        if (request.body.empty()) return Reply(Error(400, "PUT needs a JSON body (use DELETE to remove a value)"));
        return Reply(Write(request, state, *caller, path, request.body));
    }
    if (request.method == "DELETE") return Reply(Write(request, state, *caller, path, "null"));
    HttpReply reply = Error(405, "the database takes GET, PUT and DELETE");
    reply.headers.emplace_back("Allow", "GET, PUT, DELETE");
    return Reply(std::move(reply));
}

}  // namespace Server
