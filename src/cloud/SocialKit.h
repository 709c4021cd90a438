#pragma once
// What the game asks of the social network's kit: initialisation, activation reports,
// login with read permissions, the current access token and app events. Callbacks run on
// the frame thread, later than the call that asked for them.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cloud/Backend.h"

namespace Cloud {

struct SocialLoginResult {
    bool cancelled = false;
    std::string error;  // set when the login failed
    bool Ok() const { return !cancelled && error.empty(); }
};

struct SocialAccessToken {
    std::string tokenString;  // a credential: never logged
    std::string userId;
    std::vector<std::string> permissions;
};

class SocialKit {
public:
    using InitDelegate = std::function<void()>;
    // Called with false when the kit's own screens cover the game, true when they leave.
    using HideDelegate = std::function<void(bool isGameShown)>;
    using LoginDelegate = std::function<void(const SocialLoginResult&)>;

    virtual ~SocialKit() = default;

    virtual void Init(InitDelegate onInitComplete, HideDelegate onHideUnity = {}) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void ActivateApp() = 0;
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions, LoginDelegate callback) = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual std::optional<SocialAccessToken> CurrentAccessToken() const = 0;
    // Not confirmed: delivery of events is not reported.
    virtual void LogAppEvent(const std::string& name, std::optional<double> valueToSum, const EventParams& params) = 0;
};

}  // namespace Cloud
