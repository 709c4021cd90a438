#pragma once
// Internal: push registrations (one token per installation and account) and the messages
// queued for them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Store.h"

namespace Core {

class PushRegistry {
public:
    explicit PushRegistry(Store& store) : store(store) {}
    // Each account keeps its own token on an installation across sign-ins; another account
    // naming the same installation gets a token of its own.
    Result<std::string> Register(const std::string& installation, const std::string& userId, int64_t now);
    // The account a token belongs to; none for an unknown token.
    Result<std::optional<std::string>> Owner(const std::string& token);
    // Every token of the account's installations, oldest registration first.
    Result<std::vector<std::string>> TokensOf(const std::string& userId);
    Status Queue(const std::string& token, const std::string& messageJson, int64_t now);
    // Removes and returns the messages waiting for a token, oldest first.
    Result<std::vector<std::string>> Take(const std::string& token);

private:
    Store& store;
};

}  // namespace Core
