#pragma once
// Sends each request to its handler. Runs on the worker pool: handlers call the core
// (RouteOnArrival excepted).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Identity.h"
#include "server/HttpMessage.h"

namespace Server {

class SharedState;

// A request that turns its connection into an event stream.
struct StreamSpec {
    enum class Kind { Database, Push };
    Kind kind = Kind::Database;
    std::string target;   // the database path, or the push token
    std::string idToken;  // empty: not signed in
    Core::Identity identity;
    std::optional<int64_t> expires;  // when the token stops working
    // Set: what a database stream shows of each value (a query's children, say); the same
    // pointer as the last one shown when nothing the stream shows changed.
    std::function<std::shared_ptr<const std::string>(const std::shared_ptr<const std::string>&)> shape;
    std::vector<std::pair<std::string, std::string>> headers;  // more lines of the stream's header (CORS)
};

// Where a reply that comes later is sent; any thread, once.
using ReplyTo = std::function<void(HttpReply)>;

struct Routed {
    Routed() = default;
    Routed(HttpReply reply, std::optional<StreamSpec> stream) : reply(std::move(reply)), stream(std::move(stream)) {}

    HttpReply reply;  // sent when no stream starts and nothing comes later
    std::optional<StreamSpec> stream;
    // Set when the reply comes later (a write waits for its group's commit): called at once,
    // on the worker, with where the reply goes.
    std::function<void(ReplyTo)> later;
};

Routed Route(const HttpRequest& request, SharedState& state);
// A request served where it came in, without a worker, because it never waits: a database
// write, checked and queued for its group. Absent for every other request.
std::optional<Routed> RouteOnArrival(const HttpRequest& request, SharedState& state);

// True when the request asks for an event stream.
bool WantsEventStream(const HttpRequest& request);

// A stream of `kind` on `target` for this caller, ending when the caller's session does.
struct Caller;
StreamSpec StreamFor(StreamSpec::Kind kind, std::string target, const Caller& caller, SharedState& state);

}  // namespace Server
