/*
 * Turns a request's path into a call to one handler: database paths are tested first, then the
 * fixed endpoints, then the static sites, and what is left gets a 404. Route answers a CORS
 * preflight before any handler sees the request and passes other results through WithCors.
 * RouteOnArrival offers the same database paths to QueueDatabaseWrite earlier; an empty result
 * means the request still has to go through Route.
 */
#include "server/Router.h"

#include "server/AccountApi.h"
#include "server/AdminApi.h"
#include "server/Caller.h"
#include "server/ConsoleFiles.h"
#include "server/Cors.h"
#include "server/DatabaseApi.h"
#include "server/DeviceApi.h"
#include "server/SharedState.h"
#include "server/StorageApi.h"

namespace Server {
namespace {

Routed Plain(HttpReply reply) { return Routed{std::move(reply), std::nullopt}; }

// An allowed origin's answer carries the CORS headers, whenever it comes.
Routed WithCors(Routed routed, const HttpRequest& request, const std::vector<std::string>& allowed) {
    // With no origins configured or no Origin header, the result passes through without being
    // wrapped.
    if (allowed.empty() || request.Header("origin").empty()) return routed;
    AddCorsHeaders(request, allowed, routed.reply);
    // A stream sends its own header instead of the reply's, so it needs the lines too. They are
    // collected in a scratch reply because AddCorsHeaders writes into one.
    if (routed.stream) {
        HttpReply streamHeaders;
        AddCorsHeaders(request, allowed, streamHeaders);
        routed.stream->headers = std::move(streamHeaders.headers);
    }
    // The late reply may come after this call has returned, so the wrapper keeps its own copy of
    // the method, path and origin. `allowed` is held by reference and must outlive the reply; both
    // callers pass the list inside the state's options.
    if (routed.later) {
        HttpRequest asked;
        asked.method = request.method;
        asked.path = request.path;
        asked.headers.emplace("origin", request.Header("origin"));
        routed.later = [later = std::move(routed.later), asked = std::move(asked), &allowed](ReplyTo replyTo) {
            later([replyTo = std::move(replyTo), asked, &allowed](HttpReply reply) {
                AddCorsHeaders(asked, allowed, reply);
                replyTo(std::move(reply));
            });
        };
    }
    return routed;
}

Routed RouteRequest(const HttpRequest& request, SharedState& state);

}  // namespace

// Database paths end in ".json", except under the prefixes of the other endpoints.
bool IsDatabase(const std::string& path) {
    // The prefix wins over the ending: "/v0/b/x/o/save.json" is a storage path, not a database
    // one.
    for (const char* prefix : {"/v1/accounts:", "/v0/b/", "/push/v1/", "/admin/v1/", "/console/", "/play/"}) {
        if (path.starts_with(prefix)) return false;
    }
    // Six characters is the shortest match, "/.json", which stands for the root and yields an
    // empty database path.
    return path.size() >= 6 && path.ends_with(".json");
}

std::optional<Routed> RouteOnArrival(const HttpRequest& request, SharedState& state) {
    const std::string& path = request.path;
    if (!IsDatabase(path)) return std::nullopt;
    // Cuts the leading slash and the five characters of ".json": "/players/a.json" has 15
    // characters, so 9 are kept, "players/a".
    std::optional<Routed> routed = QueueDatabaseWrite(request, state, path.substr(1, path.size() - 6));
    if (!routed) return std::nullopt;
    return WithCors(std::move(*routed), request, state.options.allowOrigins);
}

bool WantsEventStream(const HttpRequest& request) {
    return request.Header("accept").find("text/event-stream") != std::string::npos;
}

StreamSpec StreamFor(StreamSpec::Kind kind, std::string target, const Caller& caller, SharedState& state) {
    StreamSpec spec;
    spec.kind = kind;
    spec.target = std::move(target);
    spec.idToken = caller.idToken;
    spec.identity = caller.identity;
    if (!caller.idToken.empty()) {
        // A failed lookup leaves `expires` empty, as for a caller with no token; the spec is
        // returned either way.
        Core::Result<std::optional<int64_t>> expires = state.core.SessionExpires(caller.idToken);
        if (expires.Ok()) spec.expires = expires.value;
    }
    return spec;
}

Routed Route(const HttpRequest& request, SharedState& state) {
    if (std::optional<HttpReply> preflight = Preflight(request, state.options.allowOrigins))
        return Plain(std::move(*preflight));
    return WithCors(RouteRequest(request, state), request, state.options.allowOrigins);
}

namespace {

Routed RouteRequest(const HttpRequest& request, SharedState& state) {
    const std::string& path = request.path;
    if (IsDatabase(path)) return HandleDatabase(request, state, path.substr(1, path.size() - 6));
    // Here and below, the number given to substr is the length of the prefix just tested, so the
    // two must change together: "/v1/accounts:" has 13 characters, and the handler gets what
    // follows the colon.
    if (path.starts_with("/v1/accounts:")) return Plain(HandleAccounts(request, state, path.substr(13)));
    if (path == "/v1/token") return Plain(HandleToken(request, state));
    if (path == "/emailVerification" && request.method == "GET") return Plain(HandleVerificationLink(request, state));
    if (path.starts_with("/v0/b/")) return Plain(HandleStorage(request, state, path.substr(6)));
    if (path.starts_with("/push/v1/")) return HandlePush(request, state, path.substr(9));
    if (path == "/events/v1/log") return Plain(HandleEvents(request, state));
    if (path.starts_with("/admin/v1/")) return Plain(HandleAdmin(request, state, path.substr(10)));
    if (const StaticSite console = ConsoleSite(state.options.consoleFolder); IsUnder(console, path)) {
        return Plain(HandleStaticFiles(request, state, console, path));
    }
    if (const StaticSite game = GameSite(state.options.webFolder); IsUnder(game, path)) {
        return Plain(HandleStaticFiles(request, state, game, path));
    }
    // A phone pointed at the server's address lands in the game.
    if (path == "/" && !state.options.webFolder.empty() && (request.method == "GET" || request.method == "HEAD")) {
        HttpReply reply = JsonReply(302, "{\"error\":\"the game is at /play/\"}");
        reply.headers.emplace_back("Location", "/play/");
        return Plain(std::move(reply));
    }
    return Plain(JsonReply(404, "{\"error\":\"no such endpoint; database paths end in .json\"}"));
}

}  // namespace

}  // namespace Server
