#pragma once
// The realtime database over REST: GET, PUT and DELETE of "/<path>.json", the friend
// search (orderBy/equalTo), conditional writes with ETags, and event streams.
#include <optional>
#include <string>

#include "server/Router.h"

namespace Server {

Routed HandleDatabase(const HttpRequest& request, SharedState& state, const std::string& path);
// A PUT or DELETE that nothing refuses before its token is checked, queued for the next group
// of writes; absent for every other request, which HandleDatabase answers.
std::optional<Routed> QueueDatabaseWrite(const HttpRequest& request, SharedState& state, const std::string& path);

}  // namespace Server
