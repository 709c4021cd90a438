/*
 * Answers one REST request on the database in a fixed order: the method meant, the shared
 * parameters, then either the write or the read. Writes are checked for body, root and size here
 * and then handed on to QueueWrite or Patch. Reads parse the query first, then authenticate, and
 * end as a plain reply or as a stream specification. QueueDatabaseWrite is the short way for
 * small, plain writes; whatever it declines must go through HandleDatabase, which gives the
 * refusals. Both ways end in QueueWrite with a WriteForm.
 */
#include "server/DatabaseApi.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>

#include <nlohmann/json.hpp>

#include "core/ETag.h"
#include "server/Caller.h"
#include "server/DatabaseQuery.h"
#include "server/DatabaseWrites.h"
#include "server/SharedState.h"

namespace Server {
namespace {

using Json = nlohmann::ordered_json;

// Wraps an answer that is complete, with no stream to follow.
Routed Reply(HttpReply reply) { return Routed{std::move(reply), std::nullopt}; }

bool Flag(const HttpRequest& request, const char* header) { return request.Header(header) == "true"; }

// CommonParameters refuses these on a write and accepts the next list with every method, so a new
// parameter must join one of the two or it is answered as unknown.
constexpr std::array readParameters{"shallow", "orderBy", "startAt", "endAt", "equalTo", "limitToFirst", "limitToLast"};
constexpr std::array anyParameters{"auth", "print", "format", "timeout", "writeSizeLimit", "x-http-method-override"};

bool IsOneOf(const std::string& name, const auto& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The method meant: a POST may stand for another (for clients that can send only GET and POST).
std::optional<std::string> MethodMeant(const HttpRequest& request, std::string& error) {
    std::string meant = request.Header("x-http-method-override");
    // The query parameter wins over the header. An empty one clears it, so the request keeps its
    // own method.
    if (const std::string* query = request.Query("x-http-method-override")) meant = *query;
    if (meant.empty()) return request.method;
    // Lower case is accepted, so "patch" means PATCH. The lambda takes an unsigned char because
    // toupper is undefined for negative values.
    std::transform(meant.begin(), meant.end(), meant.begin(), [](unsigned char c) { return std::toupper(c); });
    if (request.method != "POST") {
        error = "X-HTTP-Method-Override goes with POST";
        return std::nullopt;
    }
    if (meant != "GET" && meant != "PUT" && meant != "PATCH" && meant != "DELETE" && meant != "POST") {
        error = "X-HTTP-Method-Override must be GET, PUT, PATCH, DELETE or POST";
        return std::nullopt;
    }
    return meant;
}

// "3s", "500ms", "1min": at most 15 minutes.
bool ValidTimeout(const std::string& text) {
    int64_t amount = 0;
    // from_chars stops at the first character that is no digit, and the rest must be exactly a
    // unit: "1min" gives 1 and "min", so 60000 ms. "1.5s" leaves ".5s" and is refused, as are zero
    // and negative amounts.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), amount);
    if (error != std::errc() || amount <= 0) return false;
    const std::string unit(end, text.data() + text.size());
    int64_t milliseconds = 0;
    if (unit == "ms")
        milliseconds = amount;
    else if (unit == "s")
        milliseconds = amount * 1000;
    else if (unit == "min")
        milliseconds = amount * 60000;
    else
        return false;
    return amount < 1000000 && milliseconds <= 15 * 60000;
}

// The bytes a write may carry for a writeSizeLimit; absent: any.
std::optional<std::optional<size_t>> WriteSizeLimit(const std::string& name) {
    using Limit = std::optional<size_t>;
    // Two layers: the outer optional is empty for an unknown name, the inner one for "unlimited".
    // Callers must test the outer one first.
    if (name == "tiny") return Limit(10 * 1024);
    if (name == "small") return Limit(100 * 1024);
    if (name == "medium") return Limit(1024 * 1024);
    if (name == "large") return Limit(10 * 1024 * 1024);
    if (name == "unlimited") return Limit();
    return std::nullopt;
}

int64_t NowMilliseconds(const SharedState& state) {
    // A clock set in the options counts whole seconds, so times taken from it end in 000;
    // otherwise the system clock gives real milliseconds.
    if (state.options.now) return state.Now() * 1000;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Checks the parameters every method shares; the error says what is wrong.
std::string CommonParameters(const HttpRequest& request, bool reading, Print& print) {
    // Every parameter must be known, so a misspelt one is refused instead of ignored. The first
    // problem found is the one returned; an empty text means all passed.
    for (const auto& [name, value] : request.query) {
        if (IsOneOf(name, anyParameters)) continue;
        if (IsOneOf(name, readParameters)) {
            if (!reading) return "queries are for GET only (" + name + ")";
            continue;
        }
        return "unknown query parameter " + name +
               " (this server knows auth, print, format, timeout, writeSizeLimit, shallow, orderBy, startAt, endAt, "
               "equalTo, limitToFirst, limitToLast)";
    }
    if (const std::string* text = request.Query("print")) {
        if (*text == "pretty")
            print = Print::Pretty;
        else if (*text == "silent")
            print = Print::Silent;
        else
            return "print must be pretty or silent";
    }
    if (const std::string* format = request.Query("format"); format && *format != "export") {
        return "format must be export";
    }
    if (const std::string* timeout = request.Query("timeout"); timeout && !ValidTimeout(*timeout)) {
        return "timeout must be a number and ms, s or min (3s, 500ms, 1min), at most 15min";
    }
    if (const std::string* limit = request.Query("writeSizeLimit")) {
        // `reading` follows the method meant, so a POST that stands for GET is refused this
        // parameter too, and may carry the query ones.
        if (reading) return "writeSizeLimit is for writes";
        if (!WriteSizeLimit(*limit)) return "writeSizeLimit must be tiny, small, medium, large or unlimited";
    }
    return {};
}

HttpReply Read(const HttpRequest& request, SharedState& state, const Caller& caller, const std::string& path,
               const DatabaseQuery& query, Print print) {
    // The root has a call of its own in the core; an empty path does not go to Get.
    Core::Result<std::optional<std::string>> value =
        path.empty() ? state.core.GetRoot(caller.identity) : state.core.Get(caller.identity, path);
    if (!value.Ok()) {
        // The friend search runs over records nobody may read: it answers with their keys only.
        if (query.IsFieldEquality() && value.error.starts_with("permission denied")) {
            // IsFieldEquality has made sure that `child` has one segment and `equalTo` is a
            // string, which both accesses here rely on. With orderBy="name" and equalTo="Ann" the
            // answer looks like {"u1":true}. Any other denied read gets the core's error.
            Core::Result<std::vector<std::string>> keys = state.core.QueryChildKeysEqual(
                caller.identity, path, query.child[0], query.equalTo->get_ref<const std::string&>());
            if (!keys.Ok()) return CoreError(keys.error, state, request);
            Json result = Json::object();
            for (const std::string& key : keys.value) result[key] = true;
            return Printed(JsonReply(200, result.dump()), print);
        }
        return CoreError(value.error, state, request);
    }
    HttpReply reply;
    if (query.Any()) {
        std::optional<Json> parsed;
        // An absent value stays an empty optional, which ApplyDatabaseQuery turns into null.
        if (value.value) parsed = Json::parse(*value.value);
        reply = JsonReply(200, ApplyDatabaseQuery(query, parsed).dump());
    } else {
        reply = JsonReply(200, value.value ? *value.value : "null");
        // The tag is computed from the whole stored value, so it goes only with an answer that
        // shows that value unqueried. An absent value has a tag as well.
        if (Flag(request, "x-firebase-etag")) reply.headers.emplace_back("ETag", Core::ETagOf(value.value));
    }
    return Printed(std::move(reply), print);
}

// Whether the write fits the request's writeSizeLimit; its error answer otherwise.
std::optional<HttpReply> TooBig(const HttpRequest& request, SharedState& state, const std::string& path,
                                const std::string& method) {
    const std::string* name = request.Query("writeSizeLimit");
    if (!name) return std::nullopt;
    // The outer optional is dereferenced without a test because CommonParameters has already
    // refused unknown names. TooBig must therefore run after it.
    const std::optional<size_t> limit = *WriteSizeLimit(*name);
    if (!limit) return std::nullopt;
    size_t size = request.body.size();
    if (method == "DELETE") {
        // A removal is as big as what it removes.
        bool expired = false;
        std::optional<Caller> caller = Authenticate(request, state, expired);
        if (!caller) return DatabaseError(401, expired ? "Auth token is expired" : "Auth token is invalid");
        Core::Result<std::optional<std::string>> current = state.core.Get(caller->identity, path);
        // A value that is absent or that the caller cannot read counts as 0 bytes and passes here;
        // the write itself then gets its own answer.
        size = current.Ok() && current.value ? current.value->size() : 0;
    }
    // The limit is inclusive: with "tiny", 10240 bytes pass and 10241 are refused.
    if (size <= *limit) return std::nullopt;
    return DatabaseError(413, "the write is " + std::to_string(size) + " bytes, more than writeSizeLimit=" + *name +
                                  " lets through (" + std::to_string(*limit) +
                                  "); send a larger limit or smaller writes");
}

Routed Refused405() {
    HttpReply reply = DatabaseError(405, "the database takes GET, HEAD, PUT, POST, PATCH and DELETE");
    // HTTP requires a 405 to name the methods that are allowed.
    reply.headers.emplace_back("Allow", "GET, HEAD, PUT, POST, PATCH, DELETE");
    return Reply(std::move(reply));
}

}  // namespace

std::optional<Routed> QueueDatabaseWrite(const HttpRequest& request, SharedState& state, const std::string& path) {
    // Parsing a large value would hold up the network thread; the worker takes those, and
    // every write that asks for more than a plain PUT or DELETE.
    constexpr size_t largestOnArrival = 64 * 1024;
    // A PUT without a body is left to HandleDatabase, which answers it with a 400. The same goes
    // for a write to the root, declined by the next line.
    const bool write = (request.method == "PUT" && !request.body.empty()) || request.method == "DELETE";
    if (!write || path.empty() || request.body.size() > largestOnArrival) return std::nullopt;
    // The search is over the raw body, so a string that merely contains ".sv" takes the longer way
    // too.
    if (request.headers.contains("x-http-method-override") || request.body.find(".sv") != std::string::npos) {
        return std::nullopt;
    }
    // The game's saves ask for no answer body (print=silent); anything else goes the long way.
    Print print = Print::Normal;
    for (const auto& [name, value] : request.query) {
        // The test on `print` lets "silent" through once; a repeated print, like any parameter
        // besides auth, sends the request the long way, where CommonParameters judges it.
        if (name == "print" && value == "silent" && print == Print::Normal) {
            print = Print::Silent;
        } else if (name != "auth") {
            return std::nullopt;
        }
    }
    return QueueWrite(request, state, path, WriteForm{request.method, print, 0});
}

Routed HandleDatabase(const HttpRequest& request, SharedState& state, const std::string& path) {
    std::string error;
    const std::optional<std::string> meant = MethodMeant(request, error);
    if (!meant) return Reply(DatabaseError(400, error));
    const std::string& method = *meant;
    // HEAD counts as reading through request.method, since MethodMeant returns it unchanged and it
    // is not "GET".
    const bool reading = method == "GET" || request.method == "HEAD";
    Print print = Print::Normal;
    // Must come before TooBig and the reads: it validates the limit's name and fills in `print`.
    if (error = CommonParameters(request, reading, print); !error.empty()) return Reply(DatabaseError(400, error));

    if (method == "PUT" || method == "POST" || method == "PATCH" || method == "DELETE") {
        if (method != "DELETE" && request.body.empty()) {
            return Reply(DatabaseError(400, method + " needs a JSON body (use DELETE to remove a value)"));
        }
        // POST and PATCH may address the root, as they add or change paths below it instead of
        // replacing it whole.
        if (path.empty() && (method == "PUT" || method == "DELETE")) {
            return Reply(DatabaseError(400, "the root is not written whole; PATCH it with the paths to write"));
        }
        if (std::optional<HttpReply> tooBig = TooBig(request, state, path, method)) return Reply(std::move(*tooBig));
        // The time is taken once per request, so everything written from this form shares one
        // timestamp.
        const WriteForm form{method, print, NowMilliseconds(state)};
        if (method == "PATCH") return Patch(request, state, path, form);
        return QueueWrite(request, state, path, form);
    }
    if (!reading) return Refused405();

    // The query is parsed before the token is checked, so a malformed query answers 400 whatever
    // the token.
    Core::Result<DatabaseQuery> query = ParseDatabaseQuery(request);
    if (!query.Ok()) return Reply(DatabaseError(400, query.error));
    bool expired = false;
    std::optional<Caller> caller = Authenticate(request, state, expired);
    if (!caller) return Reply(DatabaseError(401, expired ? "Auth token is expired" : "Auth token is invalid"));

    if (WantsEventStream(request)) {
        if (query.value.shallow) return Reply(DatabaseError(400, "shallow reads are not streamed; stream the path"));
        if (path.empty()) return Reply(DatabaseError(400, "the root is not streamed; stream a path"));
        // Refusals answer as a plain reply, before the connection turns into a stream.
        Core::Result<std::optional<std::string>> readable = state.core.Get(caller->identity, path);
        if (!readable.Ok()) return Reply(CoreError(readable.error, state, request));
        StreamSpec spec = StreamFor(StreamSpec::Kind::Database, path, *caller, state);
        // A stream without a query keeps the shape StreamFor gave it. The query is moved away
        // here, so it must not be used after this line.
        if (query.value.Any()) spec.shape = StreamShape(std::move(query.value));
        return Routed{HttpReply{}, std::move(spec)};
    }
    // A HEAD is answered as the GET, whose header the session sends without the body.
    return Reply(Read(request, state, *caller, path, query.value, print));
}

}  // namespace Server
