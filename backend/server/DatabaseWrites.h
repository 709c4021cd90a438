#pragma once
// The database's writes over REST: PUT and DELETE of a path, POST of a new child under a
// generated key, and PATCH of several paths at once; their answers, shaped by `print`.
#include <cstdint>
#include <optional>
#include <string>

#include "server/Router.h"

namespace Server {

enum class Print { Normal, Pretty, Silent };

struct WriteForm {
    std::string method;  // "PUT", "DELETE", "POST" or "PATCH" (after any override)
    Print print = Print::Normal;
    int64_t nowMilliseconds = 0;  // what {".sv": "timestamp"} is
};

HttpReply DatabaseError(int status, const std::string& text);
// The core's refusals and faults as the hosted database answers them.
HttpReply CoreError(const std::string& error, SharedState& state, const HttpRequest& request);
// A reply whose body is JSON text, as `print` asks.
HttpReply Printed(HttpReply reply, Print print);

// PUT, DELETE and POST: checked here, then queued for the next group of writes; the token is
// checked in the group.
Routed QueueWrite(const HttpRequest& request, SharedState& state, const std::string& path, const WriteForm& form);
// PATCH: every path of the body in one transaction, all or nothing.
Routed Patch(const HttpRequest& request, SharedState& state, const std::string& path, const WriteForm& form);

}  // namespace Server
