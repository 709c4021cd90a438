/*
 * Makes ids and tokens, digests tokens and hashes passwords, all through libsodium, which
 * InitSodium must start first. A token digest is the same for the same token, so it can be looked
 * up; a password hash holds a random salt, so two hashes of one password differ and only
 * VerifyPassword can compare them.
 */
#include "core/Secrets.h"

#include <sodium.h>

namespace Core {

PasswordCost PasswordCost::Interactive() {
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}
PasswordCost PasswordCost::Minimum() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

Status InitSodium() {
    if (sodium_init() < 0) return Status::Fail("libsodium could not start (no system randomness?)");
    return Status::Success();
}

std::string RandomUserId() {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string id(28, ' ');
    // The -1 leaves out the terminating zero: the index runs from 0 to 61, each equally likely.
    for (char& c : id) c = alphabet[randombytes_uniform(sizeof(alphabet) - 1)];
    return id;
}

std::string RandomToken() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // The length macro counts the terminating zero: 43 characters for 32 bytes, plus one.
    char text[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    sodium_memzero(bytes, sizeof bytes);
    return text;
}

std::string TokenDigest(std::string_view token) {
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

Result<std::string> HashPassword(std::string_view password, PasswordCost cost) {
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), cost.opsLimit, cost.memLimit) != 0) {
        return Result<std::string>::Fail("password hashing ran out of memory; try again");
    }
    // The text carries its salt and cost, so VerifyPassword needs neither and older hashes still
    // verify after a cost change.
    return Result<std::string>::Of(hash);
}

bool VerifyPassword(const std::string& hash, std::string_view password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace Core
