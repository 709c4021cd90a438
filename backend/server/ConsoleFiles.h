#pragma once
// The two static sites of the server: the browser console under "/console/" and the web build
// of the game under "/play/", each from a folder of its own (see StaticFiles.h).
#include "server/StaticFiles.h"

namespace Server {

// The console runs only its own scripts and styles, and shows images of this server.
inline constexpr const char* consoleSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// The game compiles its own WebAssembly, runs a service worker, plays sounds it decodes, shows
// the camera's picture and photos as blobs, and talks only to this server.
inline constexpr const char* gameSecurityPolicy =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
    "img-src 'self' blob: data:; media-src 'self' blob: mediastream:; connect-src 'self'; "
    "worker-src 'self'; manifest-src 'self'; font-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

StaticSite ConsoleSite(const std::string& folder);
StaticSite GameSite(const std::string& folder);

}  // namespace Server
