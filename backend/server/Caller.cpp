/*
 * Finds a request's session token and has the core turn it into an identity. A token in the query
 * wins over one in the header, and scheme names are matched with exact case.
 */
#include "server/Caller.h"

#include "server/SharedState.h"

namespace Server {

std::string TokenOf(const HttpRequest& request) {
    if (const std::string* auth = request.Query("auth")) return *auth;
    const std::string header = request.Header("authorization");
    for (const char* scheme : {"Bearer ", "Firebase "}) {
        if (header.starts_with(scheme)) return header.substr(std::string(scheme).size());
    }
    return {};
}

std::optional<Caller> Authenticate(const HttpRequest& request, SharedState& state, bool& expired) {
    expired = false;
    Caller caller;
    caller.idToken = TokenOf(request);
    Core::Result<Core::Identity> identity = state.core.Authenticate(caller.idToken);
    if (identity.Ok()) {
        caller.identity = std::move(identity.value);
        return caller;
    }
    // Only a refused token gets this second lookup. If the lookup itself fails, the token counts
    // as invalid, not as expired.
    Core::Result<std::optional<int64_t>> session = state.core.SessionExpires(caller.idToken);
    expired = session.Ok() && session.value.has_value();
    return std::nullopt;
}

}  // namespace Server
