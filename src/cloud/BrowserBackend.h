#pragma once
// The browser transport: the backend over the page's own fetch (BrowserFetch.h), as the
// server that served the page speaks it (RestClient.h), with the rest transport's behaviour
// (RestBackend.h): event streams for subscriptions and push messages, reopened with growing
// pauses; the session renewed ahead of its end and kept in the profile; writes sent one at
// a time as conditional writes, merged on conflict (JsonMerge.h), kept in the profile while
// the backend cannot take them (PendingWrites.h) and sent when it answers again, when the
// browser says the network is back, or on a later visit. The page runs everything on one
// thread; completions and notifications still arrive through the engine's completion
// queue, which must outlive this object, as must the log. Web build only.
//
// Streams are read with fetch rather than EventSource, which can neither send the token in
// a header nor tell a refusal's status (an expired token to renew from a path the account
// may not read), and reconnects on a schedule of its own. Over plain HTTP/1.1 a browser
// opens about six connections to one server and each open stream holds one, so at most
// three subscriptions are streams (the first made: the game's own records and the quest
// constants), one is the push messages' and the rest (friends' villages) are read every
// `pollInterval`, leaving connections for requests.
#include <chrono>
#include <filesystem>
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

// address: empty for the page's own origin.
using BrowserBackendOptions = RestClientOptions;

class BrowserBackend : public Backend {
public:
    // Errors (a bad address, a profile folder that cannot be made) come back in `error`.
    static std::unique_ptr<BrowserBackend> Open(BrowserBackendOptions options, Engine::CompletionQueue& queue,
                                                Engine::Log& log, std::string& error);
    ~BrowserBackend() override;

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

    // The number of writes the backend has not confirmed yet (kept in the profile).
    size_t UnsentWrites() const;

    struct Parts;

private:
    explicit BrowserBackend(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts;
};

}  // namespace Cloud
