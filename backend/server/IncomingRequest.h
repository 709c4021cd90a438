#pragma once
// A request as it came off the wire, turned into the plain request the router takes. Beside
// NetLayer.h, the only header of ours that includes Beast; the connections and the request
// fuzz target use it.
#include <string>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "core/Result.h"
#include "server/HttpMessage.h"

namespace Server {

using WireRequest = boost::beast::http::request<boost::beast::http::string_body>;

// The target's path and query decoded (origin form, or absolute form with its scheme and
// host dropped), the header names in lower case, the body moved over. HEAD is handed on as
// GET: its answer is the GET's without the body. Fails with what a 400 says: a target that
// does not decode, or an HTTP/1.1 request without exactly one Host.
Core::Status ToHttpRequest(WireRequest& message, const std::string& remoteAddress, HttpRequest& request);

}  // namespace Server
