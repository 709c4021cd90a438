#pragma once
// Checks a social network's access token and says whose it is. The network's own check
// plugs in here; the development verifier accepts only tokens it issued itself.
#include <string>
#include <string_view>

#include "core/Result.h"

namespace Core {

struct SocialProfile {
    std::string subject;  // the network's id of the person
    std::string email;    // may be empty
    std::string displayName;
    std::string photoUrl;
};

class SocialVerifier {
public:
    virtual ~SocialVerifier() = default;
    virtual Result<SocialProfile> Verify(std::string_view provider, std::string_view accessToken) = 0;
};

// Tokens are the profile and provider signed with a key (HMAC-SHA512/256), so another
// process holding the same key can issue them too.
class DevSocialVerifier : public SocialVerifier {
public:
    explicit DevSocialVerifier(std::string_view key = {});  // empty: a random key
    std::string Issue(std::string_view provider, const SocialProfile& profile) const;
    Result<SocialProfile> Verify(std::string_view provider, std::string_view accessToken) override;

private:
    unsigned char key[32];
};

}  // namespace Core
