#include "server/DatabaseApi.h"

#include <nlohmann/json.hpp>

#include "core/ETag.h"
#include "server/Caller.h"
#include "server/GroupCommit.h"
#include "server/SharedState.h"

namespace Server {
namespace {

using Json = nlohmann::ordered_json;

Routed Reply(HttpReply reply) { return Routed{std::move(reply), std::nullopt}; }

// The text may quote the request (an unknown query parameter), which need not be UTF-8.
HttpReply Error(int status, const std::string& text) {
    return JsonReply(status, Json{{"error", text}}.dump(-1, ' ', false, Json::error_handler_t::replace));
}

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

// A write's answer, once its group is committed.
HttpReply WriteReply(WriteOutcome outcome, SharedState& state, HttpRequest& request, const std::string& path,
                     bool tagged) {
    if (!outcome.identity) return Error(401, outcome.expired ? "Auth token is expired" : "Auth token is invalid");
    const Core::Result<std::string>& written = outcome.written;
    if (written.error == Core::etagMismatch) {
        Core::Result<std::optional<std::string>> current = state.core.Get(*outcome.identity, path);
        if (!current.Ok()) return CoreError(current.error, state, request);
        HttpReply reply = ValueReply(current.value, true);
        reply.status = 412;
        return reply;
    }
    if (!written.Ok()) return CoreError(written.error, state, request);
    if (outcome.replayed) {
        // Done before, when its answer went astray: the value now, as a read gives it.
        Core::Result<std::optional<std::string>> current = state.core.Get(*outcome.identity, path);
        if (!current.Ok()) return CoreError(current.error, state, request);
        return ValueReply(current.value, true);
    }
    HttpReply reply = JsonReply(200, request.method == "DELETE" ? "null" : std::move(request.body));
    if (tagged) reply.headers.emplace_back("ETag", written.value);
    return reply;
}

// PUT and DELETE: the value is checked here, on the worker, and the write joins the next
// group; the token is checked in the group.
Routed Write(const HttpRequest& request, SharedState& state, const std::string& path) {
    QueuedWrite write;
    write.idToken = TokenOf(request);
    write.write = state.core.PrepareSet(path, request.method == "DELETE" ? std::string_view("null") : request.body);
    if (const auto found = request.headers.find("if-match"); found != request.headers.end()) {
        write.ifMatch = Unquoted(found->second);
    }
    write.wantTag = write.ifMatch || Flag(request, "x-firebase-etag");
    if (const auto found = request.headers.find("x-write-id"); found != request.headers.end()) {
        if (!WriteIds::Valid(found->second)) {
            return Reply(Error(400, "X-Write-Id must be 1 to 128 letters, digits and - _ . ~"));
        }
        write.writeId = found->second;
    }
    // What the answer needs of the request: the value it echoes, and its line for the log.
    HttpRequest echo;
    echo.method = request.method;
    echo.path = request.path;
    if (request.method != "DELETE") echo.body = request.body;
    Routed routed;
    routed.later = [&state, echo = std::move(echo), path, write = std::move(write)](ReplyTo replyTo) mutable {
        const bool tagged = write.wantTag;
        write.done = [&state, echo = std::move(echo), path, tagged,
                      replyTo = std::move(replyTo)](WriteOutcome outcome) mutable {
            if (outcome.stopping) return replyTo(Error(503, "the server is stopping"));
            // Its answer reads the value, which is a worker's to do, not the flushing thread's.
            if (outcome.written.error == Core::etagMismatch || outcome.replayed) {
                return state.Work([&state, outcome = std::move(outcome), echo = std::move(echo), path, tagged,
                                   replyTo]() mutable {
                    replyTo(WriteReply(std::move(outcome), state, echo, path, tagged));
                });
            }
            replyTo(WriteReply(std::move(outcome), state, echo, path, tagged));
        };
        state.writes.Submit(std::move(write));
    };
    return routed;
}

}  // namespace

std::optional<Routed> QueueDatabaseWrite(const HttpRequest& request, SharedState& state, const std::string& path) {
    // Parsing a large value would hold up the network thread; the worker takes those.
    constexpr size_t largestOnArrival = 64 * 1024;
    const bool write = (request.method == "PUT" && !request.body.empty()) || request.method == "DELETE";
    if (!write || request.body.size() > largestOnArrival) return std::nullopt;
    for (const auto& [name, value] : request.query) {
        if (name != "auth") return std::nullopt;
    }
    return Write(request, state, path);
}

Routed HandleDatabase(const HttpRequest& request, SharedState& state, const std::string& path) {
    for (const auto& [name, value] : request.query) {
        if (name != "auth" && name != "orderBy" && name != "equalTo") {
            return Reply(Error(400, "unknown query parameter " + name + " (this server knows auth, orderBy, equalTo)"));
        }
    }
    const bool queries = request.Query("orderBy") || request.Query("equalTo");
    const bool write = (request.method == "PUT" && !request.body.empty()) || request.method == "DELETE";
    if (write && !queries) return Write(request, state, path);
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
    if (request.method == "PUT") return Reply(Error(400, "PUT needs a JSON body (use DELETE to remove a value)"));
    HttpReply reply = Error(405, "the database takes GET, PUT and DELETE");
    reply.headers.emplace_back("Allow", "GET, PUT, DELETE");
    return Reply(std::move(reply));
}

}  // namespace Server
