#pragma once
// The realtime database over REST: GET (and HEAD), PUT, POST, PATCH and DELETE of
// "/<path>.json" ("/.json" is the root), queries (DatabaseQuery.h), conditional writes with
// ETags, and event streams. The writes themselves are DatabaseWrites.h's.
#include <optional>
#include <string>

#include "server/Router.h"

namespace Server {

Routed HandleDatabase(const HttpRequest& request, SharedState& state, const std::string& path);
// A PUT or DELETE that nothing refuses before its token is checked, queued for the next group
// of writes; absent for every other request, which HandleDatabase answers.
std::optional<Routed> QueueDatabaseWrite(const HttpRequest& request, SharedState& state, const std::string& path);

}  // namespace Server
