#pragma once
// Who sends a request: the session token from `auth=` or an Authorization header
// ("Bearer <token>" or "Firebase <token>"); no token is the anonymous caller.
#include <optional>
#include <string>

#include "core/Identity.h"
#include "server/HttpMessage.h"

namespace Server {

class SharedState;

struct Caller {
    Core::Identity identity;
    std::string idToken;
};

std::string TokenOf(const HttpRequest& request);

// Absent when the token names no live session; `expired` tells a session past its time
// from a token that names none (never issued, signed out or refreshed away).
std::optional<Caller> Authenticate(const HttpRequest& request, SharedState& state, bool& expired);

}  // namespace Server
