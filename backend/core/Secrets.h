#pragma once
// Internal: random ids and tokens, token digests and password hashes (libsodium).
// Randomness here must be unpredictable, so it never comes from a seedable generator.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Result.h"

namespace Core {

struct PasswordCost {
    uint64_t opsLimit;
    size_t memLimit;
    static PasswordCost Interactive();
    static PasswordCost Minimum();  // tests only: fast, and weak
};

Status InitSodium();
std::string RandomUserId();                       // 28 letters and digits
std::string RandomToken();                        // 256 bits, URL-safe base64
std::string TokenDigest(std::string_view token);  // what is stored instead of the token
Result<std::string> HashPassword(std::string_view password, PasswordCost cost);
bool VerifyPassword(const std::string& hash, std::string_view password);

}  // namespace Core
