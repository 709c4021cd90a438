#pragma once
// Internal: push registrations (one token per installation) and the messages queued for them.
#include <cstdint>
#include <string>
#include <vector>

#include "core/SqliteStore.h"

namespace Core {

class PushRegistry {
public:
    explicit PushRegistry(SqliteStore& store) : store(store) {}
    // The installation keeps its token across sign-ins; the token follows the last user.
    Result<std::string> Register(const std::string& installation, const std::string& userId, int64_t now);
    Status Queue(const std::string& token, const std::string& messageJson, int64_t now);
    // Removes and returns the messages waiting for a token, oldest first.
    Result<std::vector<std::string>> Take(const std::string& token);

private:
    SqliteStore& store;
};

}  // namespace Core
