#pragma once
// Photos in the shape of the hosted storage REST protocol, under "/v0/b/<bucket>/o":
// upload, metadata with the download token, and download by that token.
#include <string>

#include "server/HttpMessage.h"

namespace Server {

class SharedState;

// `rest`: what follows "/v0/b/" in the path.
HttpReply HandleStorage(const HttpRequest& request, SharedState& state, const std::string& rest);

}  // namespace Server
