#pragma once
// The development social kit: logs in as a configured development identity with a token
// the backend's development verifier accepts, and sends app events to the backend's
// analytics events. Its "login screens" cover the game from the login request until the
// result arrives (on-hide false, then true).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cloud/SocialKit.h"

namespace Engine {
class CompletionQueue;
class Log;
}  // namespace Engine

namespace Cloud {

struct DevSocialKitOptions {
    // An e-mail logs in as that person; "cancel" cancels every login; none fails every
    // login with a message that says how to set one.
    std::optional<std::string> identity;
    // Makes the access token: (provider, subject, email, display name) → token; an empty
    // token means the backend accepts none (LocalBackend::IssueDevelopmentAccessToken).
    std::function<std::string(const std::string&, const std::string&, const std::string&, const std::string&)>
        issueToken;
};

class DevSocialKit : public SocialKit {
public:
    // The backend receives the app events; the queue runs the callbacks. All three outlive the kit.
    DevSocialKit(DevSocialKitOptions options, Backend& backend, Engine::CompletionQueue& queue, Engine::Log& log);
    ~DevSocialKit() override;

    void Init(InitDelegate onInitComplete, HideDelegate onHideUnity = {}) override;
    bool IsInitialized() const override { return initialized; }
    void ActivateApp() override;
    void LogInWithReadPermissions(const std::vector<std::string>& permissions, LoginDelegate callback) override;
    bool IsLoggedIn() const override { return token.has_value(); }
    std::optional<SocialAccessToken> CurrentAccessToken() const override { return token; }
    void LogAppEvent(const std::string& name, std::optional<double> valueToSum, const EventParams& params) override;

    // The identity the next logins use.
    void SetIdentity(std::optional<std::string> identity) { options.identity = std::move(identity); }
    int ActivationCount() const { return activations; }

private:
    void Later(std::function<void()> task);

    DevSocialKitOptions options;
    Backend& backend;
    Engine::CompletionQueue& queue;
    Engine::Log& log;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    bool initialized = false;
    HideDelegate onHide;
    std::optional<SocialAccessToken> token;
    int activations = 0;
};

}  // namespace Cloud
