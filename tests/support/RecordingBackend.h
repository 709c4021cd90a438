/*
 * Lets a test assert on the requests themselves as well as on the data they leave behind. The
 * containers fill as requests pass through, and a test reads them directly or through the query
 * helpers. Nothing here empties them, so a test that counts from a certain point must clear them
 * there.
 */
#pragma once
// A Backend that forwards every request to another and remembers what the game asked of
// it: the writes, the subscriptions and the analytics events, in order.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cloud/Backend.h"

namespace TestSupport {

// One LogEvent call, with its own copy of the parameters; value is the call's valueToSum.
struct LoggedEvent {
    std::string name;
    double value;
    Cloud::EventParams params;
};

class RecordingBackend : public Cloud::Backend {
public:
    // The wrapped backend is neither owned nor copied, so it must outlive this object.
    explicit RecordingBackend(Cloud::Backend& inner) : inner(inner) {}

    // Repeated writes to one path are separate entries, and refused ones are kept too.
    std::vector<std::pair<std::string, std::string>> sets;  // path, JSON
    // A path that was never subscribed to has no entry, and reading it with [] would add one of
    // zero.
    std::map<std::string, int> subscribes;                  // by path
    std::vector<LoggedEvent> events;
    // Runs before each write reaches the backend (after it is recorded); a test may throw from it.
    std::function<void(const std::string& path)> beforeSet;

    int SetsTo(const std::string& path) const;
    int SetsUnder(const std::string& prefix) const;
    std::vector<LoggedEvent> EventsNamed(const std::string& name) const;

    void CreateAccount(const std::string& email, const std::string& password, Done<Cloud::AuthResult> done) override;
    void SignIn(const std::string& email, const std::string& password, Done<Cloud::AuthResult> done) override;
    void SignInWithAccessToken(const std::string& provider, const std::string& token,
                               Done<Cloud::AuthResult> done) override;
    void AttachEmail(const std::string& currentPassword, const std::string& email, const std::string& password,
                     Done<Cloud::AuthResult> done) override;
    void SignOut() override;
    std::optional<Cloud::BackendUser> CurrentUser() const override;
    void RenewSession() override;
    // A caller may leave done out; the empty callback is then forwarded as it is.
    void Set(const std::string& path, const std::string& json, Done<Cloud::BackendStatus> done = {}) override;
    void GetOnce(const std::string& path, Done<Cloud::ValueResult> done) override;
    SubscriptionId Subscribe(const std::string& path, Done<Cloud::ValueResult> onValue) override;
    void Unsubscribe(SubscriptionId id) override;
    void QueryChildKeysEqual(const std::string& path, const std::string& field, const std::string& value,
                             Done<Cloud::KeysResult> done) override;
    void Upload(const std::string& localFile, const std::string& objectName, Done<Cloud::AddressResult> done) override;
    void GetDownloadAddress(const std::string& objectName, Done<Cloud::AddressResult> done) override;
    void RegisterInstallation(Done<Cloud::TokenResult> done) override;
    void SetMessageHandler(std::function<void(const Cloud::PushMessage&)> handler) override;
    void LogEvent(const std::string& name, double valueToSum, const Cloud::EventParams& params) override;

private:
    Cloud::Backend& inner;
};

}  // namespace TestSupport
