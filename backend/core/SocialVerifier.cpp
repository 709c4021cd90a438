/*
 * Issues and checks tokens that carry their own content: the profile as JSON in base64, a dot, and
 * a MAC in base64. Issue and Verify build the signed text through the same helper and need the
 * same key, which the constructor hashes from a text or draws at random. Verify reads the JSON
 * only after the MAC has matched, and gives one and the same error for every refusal.
 */
#include "core/SocialVerifier.h"

#include <vector>

#include <nlohmann/json.hpp>
#include <sodium.h>

namespace Core {
namespace {

constexpr auto variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

std::string Encode(const unsigned char* bytes, size_t size) {
    std::string text(sodium_base64_ENCODED_LEN(size, variant), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, variant);
    // The encoded length includes libsodium's closing zero byte, which is cut off here: 3 bytes
    // need 5 places and leave 4 characters.
    text.resize(text.size() - 1);
    return text;
}

// Decoded bytes are never more than the characters, so the text's size is room enough. As no end
// pointer is passed, libsodium refuses text with anything left over after the base64.
bool Decode(std::string_view text, std::vector<unsigned char>& out) {
    out.resize(text.size());
    size_t length = 0;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr, variant) != 0) {
        return false;
    }
    out.resize(length);
    return true;
}

std::string TextField(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Signing the provider along with the payload makes a token issued for one network fail for
// another.
std::string Signed(std::string_view provider, std::string_view payload) {
    return std::string(provider) + "\n" + std::string(payload);
}

}  // namespace

DevSocialVerifier::DevSocialVerifier(std::string_view keyText) {
    if (sodium_init() < 0) {
        randombytes_buf(key, sizeof key);
        return;
    }
    if (keyText.empty()) {
        randombytes_buf(key, sizeof key);
    } else {
        // Hashing brings a text of any length to the key's 32 bytes, the same in every process
        // given that text.
        crypto_generichash(key, sizeof key, reinterpret_cast<const unsigned char*>(keyText.data()), keyText.size(),
                           nullptr, 0);
    }
}

std::string DevSocialVerifier::Issue(std::string_view provider, const SocialProfile& profile) const {
    const std::string payload = nlohmann::json{
        {"subject", profile.subject},
        {"email", profile.email},
        {"displayName", profile.displayName},
        {"photoUrl",
         profile.photoUrl}}.dump();
    const std::string message = Signed(provider, payload);
    unsigned char mac[crypto_auth_BYTES];
    crypto_auth(mac, reinterpret_cast<const unsigned char*>(message.data()), message.size(), key);
    return Encode(reinterpret_cast<const unsigned char*>(payload.data()), payload.size()) + "." +
           Encode(mac, sizeof mac);
}

Result<SocialProfile> DevSocialVerifier::Verify(std::string_view provider, std::string_view accessToken) {
    using R = Result<SocialProfile>;
    const R refused = R::Fail("the access token was not accepted; log in with the social network again");
    // The base64 alphabet has no dot, so the first one is the separator; a second would make the
    // MAC part fail to decode.
    const size_t dot = accessToken.find('.');
    if (dot == std::string_view::npos || accessToken.size() > 8192) return refused;
    std::vector<unsigned char> payload;
    std::vector<unsigned char> mac;
    // The MAC's size must be checked first, because crypto_auth_verify takes no length and reads
    // crypto_auth_BYTES bytes.
    if (!Decode(accessToken.substr(0, dot), payload) || !Decode(accessToken.substr(dot + 1), mac) ||
        mac.size() != crypto_auth_BYTES) {
        return refused;
    }
    const std::string payloadText(payload.begin(), payload.end());
    const std::string message = Signed(provider, payloadText);
    if (crypto_auth_verify(mac.data(), reinterpret_cast<const unsigned char*>(message.data()), message.size(), key) !=
        0) {
        return refused;
    }
    // With exceptions turned off, text that is no JSON gives a discarded value, which is no object
    // and so is refused.
    const nlohmann::json profile = nlohmann::json::parse(payloadText, nullptr, false);
    if (!profile.is_object()) return refused;
    SocialProfile result;
    result.subject = TextField(profile, "subject");
    result.email = TextField(profile, "email");
    result.displayName = TextField(profile, "displayName");
    result.photoUrl = TextField(profile, "photoUrl");
    if (result.subject.empty()) return refused;
    return R::Of(std::move(result));
}

}  // namespace Core
