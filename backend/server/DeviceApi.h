#pragma once
// What a device reports and receives besides the database: push registrations and their
// message stream ("/push/v1/..."), and analytics events ("/events/v1/log").
#include <string>

#include "server/Router.h"

namespace Server {

Routed HandlePush(const HttpRequest& request, SharedState& state, const std::string& action);
HttpReply HandleEvents(const HttpRequest& request, SharedState& state);

}  // namespace Server
