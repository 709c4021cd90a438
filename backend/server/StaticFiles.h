#pragma once
// A folder of static files served under a path prefix: the browser console ("/console/") and
// the web build of the game ("/play/"). Only plain names of known kinds are served (no "..",
// no hidden files, nothing outside the folder even by a link), GET and HEAD only, each with
// the site's Content-Security-Policy.
//
// Caching: a name that carries a content hash ("game.3f9c2a1b.wasm": a dot-separated part of
// 8 or more hex digits) never changes, so it may be kept for a year; every other file is
// checked again on each use (no-cache, with an ETag, so an unchanged one costs a 304).
// Compression: where the folder holds "NAME.br" or "NAME.gz" beside NAME, a client that
// accepts that encoding gets it (brotli first), with Vary: Accept-Encoding.
#include <cstdint>
#include <string>

#include "server/HttpMessage.h"

namespace Server {

class SharedState;

struct StaticSite {
    const char* prefix;          // "/console": serves "/console/..." ("/console" redirects there)
    std::string folder;          // empty: the site answers 404 with `missingText`
    const char* securityPolicy;  // the Content-Security-Policy of every answer
    const char* missingText;     // why there is nothing, and how to serve it
    std::uintmax_t maxFileBytes = 4 * 1024 * 1024;
};

// `path`: the request's whole path, the prefix itself or starting with the prefix and "/".
HttpReply HandleStaticFiles(const HttpRequest& request, SharedState& state, const StaticSite& site,
                            const std::string& path);

// True for a path of the site ("/console", "/console/...").
bool IsUnder(const StaticSite& site, const std::string& path);

}  // namespace Server
