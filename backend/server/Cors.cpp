/*
 * Lets a page call the server only when two tests pass: its Origin equals an entry of the allowed
 * list, and the path is an endpoint open to web pages. Preflight and AddCorsHeaders share that
 * check, so the answer to a preflight and the answer to the call after it agree. OriginProblem
 * judges the form of an origin on its own, without looking at a request.
 */
#include "server/Cors.h"

#include <algorithm>

namespace Server {
namespace {

constexpr const char* methods = "GET, HEAD, PUT, POST, PATCH, DELETE, OPTIONS";
// The storage's upload headers, and the version and client headers the hosted protocols'
// web clients send with every call (accepted and ignored), so their preflights pass.
constexpr const char* headers =
    "Authorization, Content-Type, Accept, If-Match, X-Firebase-ETag, X-Write-Id, "
    "X-HTTP-Method-Override, X-Goog-Upload-Protocol, X-Goog-Upload-Command, X-Goog-Upload-Offset, "
    "X-Goog-Upload-Header-Content-Type, X-Goog-Upload-Header-Content-Length, Range, X-Client-Version, "
    "X-Firebase-Client, X-Firebase-GMPID, X-Firebase-AppCheck, X-Firebase-Storage-Version";
// Headers of answers a page reads: the database's tag, where a resumable upload goes on, and
// which part of a download came.
constexpr const char* exposed =
    "ETag, Location, X-Goog-Upload-URL, X-Goog-Upload-Status, X-Goog-Upload-Size-Received, "
    "X-Goog-Upload-Chunk-Granularity, Content-Range, Accept-Ranges";

// The comparison is by exact text, so the same host with and without a port counts as two origins.
// A request without an Origin fails at once and gets no CORS headers.
bool Allowed(const HttpRequest& request, const std::vector<std::string>& allowed) {
    const std::string origin = request.Header("origin");
    return !origin.empty() && IsCorsEndpoint(request.path) &&
           std::find(allowed.begin(), allowed.end(), origin) != allowed.end();
}

}  // namespace

std::string OriginProblem(const std::string& origin) {
    const size_t scheme = origin.find("://");
    if (scheme == std::string::npos || (origin.substr(0, scheme) != "http" && origin.substr(0, scheme) != "https")) {
        return "an origin starts with http:// or https://, for example https://game.example.com";
    }
    const std::string host = origin.substr(scheme + 3);
    if (host.empty()) return "the origin " + origin + " names no host";
    // Browsers send the host in lower case and Allowed compares exactly, so an entry with capitals
    // would never match. Colons and brackets admit ports and IPv6 hosts; a slash fails, even a
    // trailing one.
    for (const char c : host) {
        const bool hostChar = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' ||
                              c == '[' || c == ']';
        if (!hostChar) {
            return "the origin " + origin + " may hold a lower-case host and a port only (no path, no trailing /)";
        }
    }
    return {};
}

bool IsCorsEndpoint(const std::string& path) {
    if (path.starts_with("/v1/accounts:") || path == "/v1/token" || path.starts_with("/v0/b/")) return true;
    // These prefixes are tested before the suffix, so "/admin/v1/x.json" stays closed to pages
    // while "/scores/a.json" is open.
    for (const char* prefix : {"/push/v1/", "/admin/v1/", "/console/", "/play/"}) {
        if (path.starts_with(prefix)) return false;
    }
    return path.ends_with(".json");
}

std::optional<HttpReply> Preflight(const HttpRequest& request, const std::vector<std::string>& allowed) {
    if (request.method != "OPTIONS" || !request.headers.contains("access-control-request-method") ||
        !IsCorsEndpoint(request.path)) {
        return std::nullopt;
    }
    if (!Allowed(request, allowed)) return JsonReply(403, "{\"error\":\"this origin may not call the server\"}");
    HttpReply reply = JsonReply(204, "");
    AddCorsHeaders(request, allowed, reply);
    reply.headers.emplace_back("Access-Control-Allow-Methods", methods);
    reply.headers.emplace_back("Access-Control-Allow-Headers", headers);
    reply.headers.emplace_back("Access-Control-Max-Age", "600");
    return reply;
}

void AddCorsHeaders(const HttpRequest& request, const std::vector<std::string>& allowed, HttpReply& reply) {
    if (!Allowed(request, allowed)) return;
    reply.headers.emplace_back("Access-Control-Allow-Origin", request.Header("origin"));
    reply.headers.emplace_back("Vary", "Origin");
    reply.headers.emplace_back("Access-Control-Expose-Headers", exposed);
    // Preflight adds these two headers to its own OPTIONS answer; without this test they would
    // appear there twice.
    if (request.method != "OPTIONS") {
        reply.headers.emplace_back("Access-Control-Allow-Methods", methods);
        reply.headers.emplace_back("Access-Control-Allow-Headers", headers);
    }
}

}  // namespace Server
