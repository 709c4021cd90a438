/*
 * Turns REST writes into calls on the core, and the core's results into HTTP answers. QueueWrite
 * checks and packs a single-path write, the routed `later` hands it to the shared write queue, and
 * WriteReply answers once its outcome comes back; a PATCH is run and answered before Patch
 * returns. Both resolve server values through ServerValuesOf, which leaves the text to be stored
 * in a shared string for the answer to read. That string is filled during the write, so the answer
 * can be built only afterwards. The queued callbacks hold `state` by reference, so it must outlive
 * them.
 */
#include "server/DatabaseWrites.h"

#include <algorithm>
#include <memory>

#include <nlohmann/json.hpp>

#include "core/DbPath.h"
#include "core/ETag.h"
#include "server/Caller.h"
#include "server/GroupCommit.h"
#include "server/ServerValues.h"
#include "server/SharedState.h"

namespace Server {
namespace {

using Json = nlohmann::ordered_json;
using Resolver = std::function<Core::Result<std::string>(const std::optional<std::string>& json)>;

Routed Reply(HttpReply reply) { return Routed{std::move(reply), std::nullopt}; }

// Only the exact text counts: "True" or "1" leaves the flag off.
bool Flag(const HttpRequest& request, const char* header) { return request.Header(header) == "true"; }

// Takes one pair of quotes off a tag, so a tag sent with or without them compares alike. A lone
// quote is too short to be a pair and stays.
std::string Unquoted(std::string tag) {
    if (tag.size() >= 2 && tag.front() == '"' && tag.back() == '"') tag = tag.substr(1, tag.size() - 2);
    return tag;
}

// An absent value is answered as the text null, but the tag is made from the optional itself, so a
// missing value has a tag too.
HttpReply ValueReply(const std::optional<std::string>& value, bool withTag) {
    HttpReply reply = JsonReply(200, value ? *value : "null");
    if (withTag) reply.headers.emplace_back("ETag", Core::ETagOf(value));
    return reply;
}

// The root is the empty path, and results carry no added leading slash: "" and "a" give "a", "x"
// and "a" give "x/a".
std::string Joined(const std::string& path, const std::string& below) {
    return path.empty() ? below : path + "/" + below;
}

// Fills in the value's server values against what is stored, in the write's transaction;
// what it wrote is kept in `written`, for the answer.
Resolver ServerValuesOf(Json value, int64_t now, std::shared_ptr<std::string> written) {
    // The closure keeps `value` unchanged: if it runs again, it starts from the unresolved value
    // and overwrites `written` with the newer text.
    return [value = std::move(value), now,
            written = std::move(written)](const std::optional<std::string>& stored) -> Core::Result<std::string> {
        std::optional<Json> current;
        if (stored) current = Json::parse(*stored, nullptr, false);
        Core::Result<Json> resolved = ResolveServerValues(value, current, now);
        // On failure `written` stays as it was and the caller of the resolver gets the error.
        if (!resolved.Ok()) return Core::Result<std::string>::Fail(resolved.error);
        *written = resolved.value.dump();
        return Core::Result<std::string>::Of(*written);
    };
}

// The value's server values, when it has any (a cheap look at the text first).
std::optional<Json> WithServerValues(std::string_view body) {
    // The text search saves parsing most bodies but proves nothing: {"file":"a.sv"} passes it and
    // is then turned down by HasServerValues. Malformed JSON also gives nullopt here, so the raw
    // text goes on to PrepareSet unchanged.
    if (body.find(".sv") == std::string_view::npos) return std::nullopt;
    Json value = Json::parse(body, nullptr, false);
    if (value.is_discarded() || !HasServerValues(value)) return std::nullopt;
    return value;
}

// What a write's answer needs of its request.
struct Echo {
    HttpRequest request;  // method, path and the body it answers with
    std::string path;     // the database path written
    Print print = Print::Normal;
    std::shared_ptr<std::string> resolved;  // set: the value as written, server values filled in
};

// A write's answer, once its group is committed.
HttpReply WriteReply(WriteOutcome outcome, SharedState& state, Echo& echo, bool tagged) {
    // No identity means the token did not pass, so this comes before `written` is looked at.
    if (!outcome.identity) {
        return DatabaseError(401, outcome.expired ? "Auth token is expired" : "Auth token is invalid");
    }
    const Core::Result<std::string>& written = outcome.written;
    // A failed condition is answered with the current value and its tag, so the client can merge
    // and retry without another read. The read runs under the writer's identity and can itself be
    // refused.
    if (written.error == Core::etagMismatch) {
        Core::Result<std::optional<std::string>> current = state.core.Get(*outcome.identity, echo.path);
        if (!current.Ok()) return CoreError(current.error, state, echo.request);
        HttpReply reply = ValueReply(current.value, true);
        reply.status = 412;
        return Printed(std::move(reply), echo.print == Print::Silent ? Print::Normal : echo.print);
    }
    if (!written.Ok()) return CoreError(written.error, state, echo.request);
    if (outcome.replayed) {
        // Done before, when its answer went astray: the value now, as a read gives it.
        Core::Result<std::optional<std::string>> current = state.core.Get(*outcome.identity, echo.path);
        if (!current.Ok()) return CoreError(current.error, state, echo.request);
        return Printed(ValueReply(current.value, true), echo.print);
    }
    // The resolved text wins when there is one, since the request body still holds the unresolved
    // server values. Both are moved out, so an Echo serves one answer.
    std::string body =
        echo.resolved && !echo.resolved->empty() ? std::move(*echo.resolved) : std::move(echo.request.body);
    HttpReply reply = JsonReply(200, std::move(body));
    if (tagged) reply.headers.emplace_back("ETag", written.value);
    return Printed(std::move(reply), echo.print);
}

// Whether two of the paths overlap (one is the other or below it); `paths` gets sorted.
std::optional<std::pair<std::string, std::string>> Overlap(std::vector<std::vector<std::string>>& paths) {
    // Sorting by segments puts a path directly before the paths below it, so comparing neighbours
    // is enough. With joined text, "a-b" would sort between "a" and "a/b" and hide the overlap; as
    // segments the order is a, a/b, a-b. Equal paths count as overlapping too.
    std::sort(paths.begin(), paths.end());
    for (size_t i = 1; i < paths.size(); ++i) {
        const std::vector<std::string>& above = paths[i - 1];
        const std::vector<std::string>& below = paths[i];
        if (above.size() <= below.size() && std::equal(above.begin(), above.end(), below.begin())) {
            return std::pair{Core::JoinPath(above, above.size()), Core::JoinPath(below, below.size())};
        }
    }
    return std::nullopt;
}

}  // namespace

// The text may quote the request (an unknown query parameter), which need not be UTF-8.
HttpReply DatabaseError(int status, const std::string& text) {
    // By default dump throws on invalid UTF-8; `replace` writes U+FFFD instead. The -1 keeps the
    // text on one line.
    return JsonReply(status, Json{{"error", text}}.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The kind of error is told by how its text begins, so rewording those prefixes in the core
// changes the status sent. A database error's detail goes to the log and the client gets a general
// text; the remaining errors are passed on word for word as a 400.
HttpReply CoreError(const std::string& error, SharedState& state, const HttpRequest& request) {
    if (error.starts_with("permission denied")) return DatabaseError(401, "Permission denied");
    if (error.starts_with("database error")) {
        state.Log("500 " + request.method + " " + request.path + ": " + error);
        return DatabaseError(500, "Internal error; try again later");
    }
    return DatabaseError(400, error);
}

// Silent changes only a 200, into a 204 without a body; its headers, such as an ETag, remain, and
// errors keep their text. Pretty applies to each status and leaves a body that is not JSON as it
// is.
HttpReply Printed(HttpReply reply, Print print) {
    if (print == Print::Silent && reply.status == 200) {
        reply.status = 204;
        reply.body.clear();
    } else if (print == Print::Pretty && !reply.body.empty()) {
        const Json value = Json::parse(reply.body, nullptr, false);
        if (!value.is_discarded()) reply.body = value.dump(2) + "\n";
    }
    return reply;
}

// Works in a fixed order: the final path and the server values must be settled before PrepareSet,
// and the header checks can still refuse the write because nothing is queued until `later` runs.
Routed QueueWrite(const HttpRequest& request, SharedState& state, const std::string& path, const WriteForm& form) {
    QueuedWrite write;
    write.idToken = TokenOf(request);
    Echo echo;
    // The answer is written after this function has returned, so Echo gets its own copies of what
    // it needs from the request.
    echo.request.method = request.method;
    echo.request.path = request.path;
    echo.print = form.print;
    echo.path = path;
    std::string_view value = request.body;
    if (form.method == "DELETE") {
        value = "null";
        echo.request.body = "null";
    } else if (form.method == "POST") {
        echo.path = Joined(path, state.pushIds.Next(form.nowMilliseconds));
        // For a new child directly below the root there is no slash: rfind gives npos, npos + 1
        // wraps to 0, and the whole path is the key. For "x/k1" the name is "k1".
        echo.request.body = Json{{"name", echo.path.substr(echo.path.rfind('/') + 1)}}.dump();
    } else if (form.print != Print::Silent) {
        echo.request.body = request.body;  // answered with what it wrote; a silent one is not
    }
    if (std::optional<Json> serverValues = WithServerValues(value)) {
        echo.resolved = std::make_shared<std::string>();
        write.resolve = ServerValuesOf(std::move(*serverValues), form.nowMilliseconds, echo.resolved);
        // Drops only the answer's hold on the string; the resolver has its own and still fills it.
        if (form.method == "POST") echo.resolved.reset();  // a POST answers with the key
        // Only a placeholder for PrepareSet: the resolver supplies the text to store.
        value = "null";
    }
    write.write = state.core.PrepareSet(echo.path, value);
    if (const auto found = request.headers.find("if-match"); found != request.headers.end()) {
        if (form.method == "POST")
            return Reply(DatabaseError(400, "if-match goes with PUT and DELETE; a POST makes a new child"));
        write.ifMatch = Unquoted(found->second);
    }
    // A conditional write gets its new tag back unasked, so the client can chain the next one.
    write.wantTag = write.ifMatch || Flag(request, "x-firebase-etag");
    if (const auto found = request.headers.find("x-write-id"); found != request.headers.end()) {
        if (form.method == "POST")
            return Reply(DatabaseError(400, "X-Write-Id goes with PUT and DELETE; a POST makes a new child each time"));
        if (!WriteIds::Valid(found->second)) {
            return Reply(DatabaseError(400, "X-Write-Id must be 1 to 128 letters, digits and - _ . ~"));
        }
        write.writeId = found->second;
    }
    Routed routed;
    // `later` moves its captures out, so it can run only once.
    routed.later = [&state, echo = std::move(echo), write = std::move(write)](ReplyTo replyTo) mutable {
        // Copied first, because the callback below becomes part of `write` and travels with it
        // into the queue.
        const bool tagged = write.wantTag;
        write.done = [&state, echo = std::move(echo), tagged,
                      replyTo = std::move(replyTo)](WriteOutcome outcome) mutable {
            if (outcome.stopping) return replyTo(DatabaseError(503, "the server is stopping"));
            // Its answer reads the value, which is a worker's to do, not the flushing thread's.
            if (outcome.written.error == Core::etagMismatch || outcome.replayed) {
                return state.Work(
                    [&state, outcome = std::move(outcome), echo = std::move(echo), tagged, replyTo]() mutable {
                        replyTo(WriteReply(std::move(outcome), state, echo, tagged));
                    });
            }
            replyTo(WriteReply(std::move(outcome), state, echo, tagged));
        };
        state.writes.Submit(std::move(write));
    };
    return routed;
}

Routed Patch(const HttpRequest& request, SharedState& state, const std::string& path, const WriteForm& form) {
    if (request.headers.contains("if-match") || request.headers.contains("x-write-id")) {
        return Reply(DatabaseError(400, "if-match and X-Write-Id go with PUT and DELETE, not with PATCH"));
    }
    const Json body = Json::parse(request.body, nullptr, false);
    // Malformed text parses to a discarded value, which is not an object either, so this one test
    // refuses both.
    if (!body.is_object()) {
        return Reply(DatabaseError(400, "PATCH needs a JSON object of paths below " + (path.empty() ? "/" : path) +
                                            " and their values, for example {\"a/b\": 1, \"c\": null}"));
    }
    bool expired = false;
    // The identity is needed now, as each GroupWrite below carries it.
    std::optional<Caller> caller = Authenticate(request, state, expired);
    if (!caller) return Reply(DatabaseError(401, expired ? "Auth token is expired" : "Auth token is invalid"));
    std::vector<Core::GroupWrite> writes;
    std::vector<std::vector<std::string>> paths;
    std::vector<std::shared_ptr<std::string>> resolved;
    for (const auto& [key, value] : body.items()) {
        // "/a" and "a" name the same place; with the slash gone, Overlap can see that they do.
        const std::string below = key.starts_with('/') ? key.substr(1) : key;
        const std::string full = Joined(path, below);
        Core::Result<std::vector<std::string>> segments = Core::ParsePath(full);
        if (!segments.Ok()) return Reply(DatabaseError(400, "bad path in the PATCH: " + segments.error));
        paths.push_back(std::move(segments.value));
        Core::GroupWrite write{caller->identity, {}, std::nullopt, false};
        // One entry for each key, null without server values, so that indexes match the body's
        // order when the answer is built.
        resolved.emplace_back();
        if (HasServerValues(value)) {
            resolved.back() = std::make_shared<std::string>();
            write.resolve = ServerValuesOf(value, form.nowMilliseconds, resolved.back());
            write.write = state.core.PrepareSet(full, "null");
        } else {
            write.write = state.core.PrepareSet(full, value.dump());
        }
        writes.push_back(std::move(write));
    }
    // Must come before SetAtomic, so that a refusal writes nothing. Only `paths` gets reordered
    // here; `writes` and `resolved` keep the body's order.
    if (const auto overlap = Overlap(paths)) {
        return Reply(DatabaseError(400, "the PATCH writes " + overlap->first + " and " + overlap->second +
                                            ", one inside the other; give each place once"));
    }
    const std::vector<Core::Result<std::string>> results = state.core.SetAtomic(std::move(writes));
    // The first error in body order is the one reported.
    for (const Core::Result<std::string>& result : results) {
        if (!result.Ok()) return Reply(CoreError(result.error, state, request));
    }
    if (form.print == Print::Silent) return Reply(Printed(JsonReply(200, ""), form.print));
    // The copy iterates in the same order as `body`, so `i` finds each key's resolved text. Keys
    // keep the spelling the client sent, leading slash included.
    Json answer = body;
    size_t i = 0;
    for (auto& [key, value] : answer.items()) {
        if (resolved[i] && !resolved[i]->empty()) value = Json::parse(*resolved[i]);
        ++i;
    }
    return Reply(Printed(JsonReply(200, answer.dump()), form.print));
}

}  // namespace Server
