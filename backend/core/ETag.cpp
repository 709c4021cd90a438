/*
 * Makes tags by hashing text to 16 bytes with libsodium and writing them as URL-safe base64. The
 * hash sees text, not meaning: other spacing or key order gives another tag.
 */
#include "core/ETag.h"

#include <sodium.h>

namespace Core {

std::string ETagOf(const std::optional<std::string>& json) {
    return json ? ETagOfText(*json) : std::string(absentETag);
}

std::string ETagOfText(std::string_view text) {
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr,
                       0);
    constexpr auto variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::string tag(sodium_base64_ENCODED_LEN(sizeof digest, variant), '\0');
    sodium_bin2base64(tag.data(), tag.size(), digest, sizeof digest, variant);
    // The encoded length counts the terminating NUL: 16 bytes make 22 characters, so 23 shrinks to
    // 22.
    tag.resize(tag.size() - 1);
    return tag;
}

}  // namespace Core
