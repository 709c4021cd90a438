#pragma once
// The realtime database over REST: GET, PUT and DELETE of "/<path>.json", the friend
// search (orderBy/equalTo), conditional writes with ETags, and event streams.
#include <string>

#include "server/Router.h"

namespace Server {

Routed HandleDatabase(const HttpRequest& request, SharedState& state, const std::string& path);

}  // namespace Server
