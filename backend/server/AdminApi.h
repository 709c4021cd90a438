#pragma once
// What the console needs beyond the database, under "/admin/v1/": who the caller is, the
// accounts with their roles, analytics events counted per name and day, and a push message
// to one player. Each goes to the core with the caller's identity; the core's rules decide.
#include <string>

#include "server/HttpMessage.h"

namespace Server {

class SharedState;

// `action`: what follows "/admin/v1/" in the path.
HttpReply HandleAdmin(const HttpRequest& request, SharedState& state, const std::string& action);

}  // namespace Server
