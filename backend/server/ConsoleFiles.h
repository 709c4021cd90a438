#pragma once
// The browser console's static files under "/console/", from one folder. Only plain names
// of known kinds are served (no "..", no hidden files, nothing outside the folder even by a
// link), each with a Content-Security-Policy that lets the page run only its own scripts
// and styles, and show images of this server.
#include <string>

#include "server/HttpMessage.h"

namespace Server {

class SharedState;

inline constexpr const char* consoleSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// `path`: the request's whole path, "/console" or starting with "/console/".
HttpReply HandleConsoleFiles(const HttpRequest& request, SharedState& state, const std::string& path);

}  // namespace Server
