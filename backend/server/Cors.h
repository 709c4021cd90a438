#pragma once
// Cross-origin calls from web pages: the origins the server was started with (and only
// those) may call the database, accounts and storage endpoints from a browser. Their
// preflights are answered here; their answers carry the Access-Control-* headers.
#include <optional>
#include <string>
#include <vector>

#include "server/HttpMessage.h"

namespace Server {

// Why `origin` is no origin the server can allow ("scheme://host[:port]", http or https);
// empty when it is one.
std::string OriginProblem(const std::string& origin);

// True for the endpoints web pages may call.
bool IsCorsEndpoint(const std::string& path);

// The answer to a preflight (OPTIONS with Access-Control-Request-Method) of a CORS endpoint;
// absent for every other request.
std::optional<HttpReply> Preflight(const HttpRequest& request, const std::vector<std::string>& allowed);

// Adds the headers to an answer to an allowed origin on a CORS endpoint.
void AddCorsHeaders(const HttpRequest& request, const std::vector<std::string>& allowed, HttpReply& reply);

}  // namespace Server
