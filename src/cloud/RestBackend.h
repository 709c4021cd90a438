#pragma once
// The rest transport: the backend over the network, as mealvillaged serves it (and hosted
// projects speaking the same REST subset, backend/server/PROTOCOL.md). Requests and event
// streams run on one network thread (HttpTransfers.h); completions and notifications are
// posted to the engine's completion queue, which must outlive this object, as must the log.
//
// - Subscriptions are event streams, reopened after a failure or a silence longer than
//   `streamSilence` with growing pauses; the first value of a reopened stream is delivered
//   like any change (the client database drops it when nothing changed).
// - The session is renewed before its id token runs out, and when a stream says the token
//   was revoked; requests made meanwhile wait for the new token.
// - Writes go out one at a time, in the order made, as conditional writes; a value changed
//   on the backend since this device saw it is merged (JsonMerge.h). Each write carries an
//   id of its own (X-Write-Id), and a value it sent without hearing back counts as done when
//   the backend holds it, so a write whose answer was lost is not made twice. Writes the backend
//   cannot take now (offline, a server fault) wait in the profile (PendingWrites.h) and are
//   sent when it answers again, also after a restart; their completion comes then.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cloud/Backend.h"

namespace Engine {
class CompletionQueue;
class Log;
}  // namespace Engine

namespace Cloud {

struct RestBackendOptions {
    std::string address;                  // "http://127.0.0.1:8080"; a trailing '/' is ignored
    std::filesystem::path profileFolder;  // the kept session and the unsent writes; empty: memory only
    std::string bucket;                   // the storage bucket's name, without "gs://"
    std::string installationId = "rest";
    std::chrono::milliseconds streamSilence{30000};
    std::chrono::milliseconds requestTimeout{30000};
    std::chrono::milliseconds firstRetry{250};
    std::chrono::milliseconds longestRetry{30000};
};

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

    struct Impl;

private:
    explicit RestBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace Cloud
