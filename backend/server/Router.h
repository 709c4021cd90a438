#pragma once
// Sends each request to its handler. Runs on the worker pool: handlers call the core.
#include <cstdint>
#include <optional>
#include <string>

#include "core/Identity.h"
#include "server/HttpMessage.h"

namespace Server {

class SharedState;

// A request that turns its connection into an event stream.
struct StreamSpec {
    enum class Kind { Database, Push };
    Kind kind = Kind::Database;
    std::string target;       // the database path, or the push token
    std::string idToken;      // empty: not signed in
    Core::Identity identity;
    std::optional<int64_t> expires;  // when the token stops working
};

struct Routed {
    HttpReply reply;                  // sent when no stream starts
    std::optional<StreamSpec> stream;
};

Routed Route(const HttpRequest& request, SharedState& state);

// True when the request asks for an event stream.
bool WantsEventStream(const HttpRequest& request);

// A stream of `kind` on `target` for this caller, ending when the caller's session does.
struct Caller;
StreamSpec StreamFor(StreamSpec::Kind kind, std::string target, const Caller& caller, SharedState& state);

}  // namespace Server
