#pragma once
// The local transport: the backend core in this process. Requests run one at a time, in
// the order made, on a worker thread (SerialWorker.h); their completions and the core's
// notifications are posted to the engine's completion queue, which must outlive this
// object, as must the log. Requests still waiting when it is destroyed are carried out
// first (a last save is not lost); their completions are then dropped.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cloud/Backend.h"

namespace Engine {
class Clock;
class CompletionQueue;
class Log;
}  // namespace Engine

namespace Core {
class SocialVerifier;
}  // namespace Core

namespace Cloud {

struct LocalBackendOptions {
    // The database ("backend.sqlite"), the file bucket ("bucket/") and the kept session
    // ("session/") live here, so solo play keeps its village across runs. Empty: the
    // database in memory, no file storage and no session kept (tests).
    std::filesystem::path profileFolder;
    // False: the session is kept in memory only, so that several backends on one profile
    // folder (devices of one database, in tests) never take over each other's session.
    bool keepSession = true;
    std::string seedJson;           // applied when the database is new
    std::string houseAccountEmail;  // the seed's house account
    std::string installationId = "local";
    const Engine::Clock* clock = nullptr;                  // request times; null: the system clock
    bool fastPasswordHashing = false;                      // tests only
    std::shared_ptr<Core::SocialVerifier> socialVerifier;  // null: a development verifier
    // The building configuration that prices raid hits; empty: the game's own, in the data
    // folder's assets.
    std::filesystem::path buildingConfigFile;
};

class LocalBackend : public Backend {
public:
    // Errors (an unreadable database, a newer schema, a bad seed) come back in `error`.
    // The log takes what the transport itself has to say (a damaged session file). The
    // session kept in the profile is continued before it returns (CurrentUser says whose).
    static std::unique_ptr<LocalBackend> Open(LocalBackendOptions options, Engine::CompletionQueue& queue,
                                              Engine::Log& log, std::string& error);
    ~LocalBackend() override;

    void CreateAccount(const std::string& email, const std::string& password, Done<AuthResult> done) override;
    void SignIn(const std::string& email, const std::string& password, Done<AuthResult> done) override;
    void SignInWithAccessToken(const std::string& provider, const std::string& accessToken,
                               Done<AuthResult> done) override;
    void AttachEmail(const std::string& currentPassword, const std::string& email, const std::string& password,
                     Done<AuthResult> done) override;
    void SignOut() override;
    std::optional<BackendUser> CurrentUser() const override;
    void RenewSession() override;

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

    // A token the development verifier accepts, for the development social kit.
    std::string IssueDevelopmentAccessToken(const std::string& provider, const std::string& subject,
                                            const std::string& email, const std::string& displayName) const;
    // Blocks until every request made so far has run and posted its completion, and the
    // changes other processes committed to the database file so far have been notified
    // (tests, shutdown, headless frames). While idle, the backend looks for such changes every
    // 200 ms by itself.
    void WaitForIdle();
    // The value at `path` as the operator sees it, read after every request made so far:
    // compact JSON, "null" when nothing is there; none, with `error` set, when it cannot be
    // read. Blocks until done; never call it from the worker (a completion runs on the frame
    // thread, so that is safe). Players never reach this: it is not part of Backend.
    std::optional<std::string> ReadAsOperator(const std::string& path, std::string& error);

    struct Impl;

private:
    explicit LocalBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

// A seed file read whole, for LocalBackendOptions::seedJson; none, with `error` naming the
// file, when it cannot be read.
std::optional<std::string> ReadSeedFile(const std::filesystem::path& file, std::string& error);

// (provider, subject, e-mail, display name) -> an access token.
using DevelopmentTokenIssuer =
    std::function<std::string(const std::string&, const std::string&, const std::string&, const std::string&)>;
// Development social tokens signed as the backend core's development verifier with `key`
// checks them, for a server run with that key (MV_SOCIAL_KEY); an empty key signs with a
// random one, which no server shares.
DevelopmentTokenIssuer DevelopmentTokensSignedWith(const std::string& key);

}  // namespace Cloud
