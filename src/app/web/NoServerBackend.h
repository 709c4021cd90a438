#pragma once
// The backend of a web build that has no way yet to reach its server: every request
// completes, on the frame thread, with the same error, as it would with the network down;
// nobody is ever signed in. The game starts on it and shows its sign-in form.
#include <memory>

#include "cloud/Backend.h"

namespace Engine {
class CompletionQueue;
}

namespace Web {

class NoServerBackend : public Cloud::Backend {
public:
    static constexpr const char* Unreachable = "cannot reach the game's server";

    explicit NoServerBackend(Engine::CompletionQueue& queue) : queue(queue) {}
    ~NoServerBackend() override { *alive = false; }

    void CreateAccount(const std::string&, const std::string&, Done<Cloud::AuthResult> done) override;
    void SignIn(const std::string&, const std::string&, Done<Cloud::AuthResult> done) override;
    void SignInWithAccessToken(const std::string&, const std::string&, Done<Cloud::AuthResult> done) override;
    void AttachEmail(const std::string&, const std::string&, const std::string&, Done<Cloud::AuthResult> done) override;
    void SignOut() override {}
    std::optional<Cloud::BackendUser> CurrentUser() const override { return std::nullopt; }
    void RenewSession() override {}

    void Set(const std::string&, const std::string&, Done<Cloud::BackendStatus> done = {}) override;
    void GetOnce(const std::string&, Done<Cloud::ValueResult> done) override;
    SubscriptionId Subscribe(const std::string&, Done<Cloud::ValueResult> onValue) override;
    void Unsubscribe(SubscriptionId) override {}
    void QueryChildKeysEqual(const std::string&, const std::string&, const std::string&,
                             Done<Cloud::KeysResult> done) override;

    void Upload(const std::string&, const std::string&, Done<Cloud::AddressResult> done) override;
    void GetDownloadAddress(const std::string&, Done<Cloud::AddressResult> done) override;

    void RegisterInstallation(Done<Cloud::TokenResult> done) override;
    void SetMessageHandler(std::function<void(const Cloud::PushMessage&)>) override {}

    void LogEvent(const std::string&, double, const Cloud::EventParams&) override {}

private:
    // The result of type R, failed, delivered later on the frame thread.
    template <class R>
    void Fail(Done<R> done);

    Engine::CompletionQueue& queue;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    SubscriptionId nextSubscription = 1;
};

}  // namespace Web
