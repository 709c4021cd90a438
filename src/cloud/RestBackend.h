#pragma once
// The rest transport: the backend over the network, as mealvillaged serves it (and hosted
// projects speaking the same REST subset, backend/server/PROTOCOL.md). The protocol is the
// REST client's (RestClient.h: sessions, reads, conditional writes kept until answered,
// event streams reopened when they break); here it runs on one network thread whose
// libcurl transfers are its link (HttpTransfers.h). The game's calls are posted to that
// thread; completions and notifications come back through the engine's completion queue,
// which must outlive this object, as must the log.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cloud/Backend.h"
#include "cloud/RestClientOptions.h"

namespace Engine {
class CompletionQueue;
class Log;
}  // namespace Engine

namespace Cloud {

// address: "http://127.0.0.1:8080"; a trailing '/' is ignored.
using RestBackendOptions = RestClientOptions;

class RestBackend : public Backend {
public:
    // Errors (a bad address, libcurl failing to start) come back in `error`.
    static std::unique_ptr<RestBackend> Open(RestBackendOptions options, Engine::CompletionQueue& queue,
                                             Engine::Log& log, std::string& error);
    ~RestBackend() override;

    void CreateAccount(const std::string& email, const std::string& password, Done<AuthResult> done) override;
    void SignIn(const std::string& email, const std::string& password, Done<AuthResult> done) override;
    void SignInWithAccessToken(const std::string& provider, const std::string& accessToken,
                               Done<AuthResult> done) override;
    void AttachEmail(const std::string& currentPassword, const std::string& email, const std::string& password,
                     Done<AuthResult> done) override;
    void SignOut() override;
    void RenewSession() override;
    std::optional<BackendUser> CurrentUser() const override;

    void Set(const std::string& path, const std::string& json, Done<BackendStatus> done = {}) override;
    void GetOnce(const std::string& path, Done<ValueResult> done) override;
    SubscriptionId Subscribe(const std::string& path, Done<ValueResult> onValue) override;
    void Unsubscribe(SubscriptionId id) override;
    void QueryChildKeysEqual(const std::string& path, const std::string& field, const std::string& value,
                             Done<KeysResult> done) override;

    void Upload(const std::string& localFile, const std::string& objectName, Done<AddressResult> done) override;
    void GetDownloadAddress(const std::string& objectName, Done<AddressResult> done) override;

    void RegisterInstallation(Done<TokenResult> done) override;
    void SetMessageHandler(std::function<void(const PushMessage&)> handler) override;

    void LogEvent(const std::string& name, double valueToSum, const EventParams& params) override;

    // Blocks until no request is in flight and every open stream has delivered its first
    // value; writes and streams waiting to retry do not count. Never from the network thread.
    void WaitForIdle();
    // The value at `path` as the signed-in player reads it now: compact JSON, "null" when nothing is there; none, with
    // `error` set, when it cannot be read. Blocks; never from the network thread (the frame thread is fine).
    std::optional<std::string> ReadNow(const std::string& path, std::string& error);

    struct Parts;

private:
    explicit RestBackend(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts;
};

}  // namespace Cloud
