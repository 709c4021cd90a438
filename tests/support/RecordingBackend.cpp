/*
 * Wraps another backend and notes what passes through it before handing it on. Writes,
 * subscriptions and logged events leave a trace; sign-in, reads, queries, uploads and the rest
 * pass straight to the inner backend. Completions are handed on with the call, so results reach
 * the caller without being seen here. Tests then ask the counting methods what the game requested,
 * whatever the inner backend answered.
 */
#include "support/RecordingBackend.h"

#include <algorithm>

namespace TestSupport {

// The path must match in full, so a write to a child or a parent of it does not count. Repeated
// writes to the same path count once each.
int RecordingBackend::SetsTo(const std::string& path) const {
    return static_cast<int>(
        std::count_if(sets.begin(), sets.end(), [&](const auto& set) { return set.first == path; }));
}

// A plain text prefix, not a path level: "PlayerData/u1" also counts writes to "PlayerData/u10".
// End the prefix with "/" to stay below one node.
int RecordingBackend::SetsUnder(const std::string& prefix) const {
    return static_cast<int>(
        std::count_if(sets.begin(), sets.end(), [&](const auto& set) { return set.first.starts_with(prefix); }));
}

// Returns copies in the order they were logged, so the list stays as it is when more events
// arrive.
std::vector<LoggedEvent> RecordingBackend::EventsNamed(const std::string& name) const {
    std::vector<LoggedEvent> found;
    std::copy_if(events.begin(), events.end(), std::back_inserter(found),
                 [&](const LoggedEvent& event) { return event.name == name; });
    return found;
}

void RecordingBackend::CreateAccount(const std::string& email, const std::string& password,
                                     Done<Cloud::AuthResult> done) {
    inner.CreateAccount(email, password, std::move(done));
}

void RecordingBackend::SignIn(const std::string& email, const std::string& password, Done<Cloud::AuthResult> done) {
    inner.SignIn(email, password, std::move(done));
}

void RecordingBackend::SignInWithAccessToken(const std::string& provider, const std::string& token,
                                             Done<Cloud::AuthResult> done) {
    inner.SignInWithAccessToken(provider, token, std::move(done));
}

void RecordingBackend::AttachEmail(const std::string& currentPassword, const std::string& email,
                                   const std::string& password, Done<Cloud::AuthResult> done) {
    inner.AttachEmail(currentPassword, email, password, std::move(done));
}

void RecordingBackend::SignOut() { inner.SignOut(); }

std::optional<Cloud::BackendUser> RecordingBackend::CurrentUser() const { return inner.CurrentUser(); }

void RecordingBackend::RenewSession() { inner.RenewSession(); }

void RecordingBackend::Set(const std::string& path, const std::string& json, Done<Cloud::BackendStatus> done) {
    // Noted before the inner backend sees it, so a write that is later refused still counts.
    sets.emplace_back(path, json);
    // The hook runs between the note and the real write: a test can act at that moment, with the
    // write already counted but not yet requested. An unset hook is skipped.
    if (beforeSet) beforeSet(path);
    inner.Set(path, json, std::move(done));
}

void RecordingBackend::GetOnce(const std::string& path, Done<Cloud::ValueResult> done) {
    inner.GetOnce(path, std::move(done));
}

Cloud::Backend::SubscriptionId RecordingBackend::Subscribe(const std::string& path, Done<Cloud::ValueResult> onValue) {
    // Counts requests, not live subscriptions: Unsubscribe does not lower the number.
    ++subscribes[path];
    return inner.Subscribe(path, std::move(onValue));
}

void RecordingBackend::Unsubscribe(SubscriptionId id) { inner.Unsubscribe(id); }

void RecordingBackend::QueryChildKeysEqual(const std::string& path, const std::string& field, const std::string& value,
                                           Done<Cloud::KeysResult> done) {
    inner.QueryChildKeysEqual(path, field, value, std::move(done));
}

void RecordingBackend::Upload(const std::string& localFile, const std::string& objectName,
                              Done<Cloud::AddressResult> done) {
    inner.Upload(localFile, objectName, std::move(done));
}

void RecordingBackend::GetDownloadAddress(const std::string& objectName, Done<Cloud::AddressResult> done) {
    inner.GetDownloadAddress(objectName, std::move(done));
}

void RecordingBackend::RegisterInstallation(Done<Cloud::TokenResult> done) {
    inner.RegisterInstallation(std::move(done));
}

void RecordingBackend::SetMessageHandler(std::function<void(const Cloud::PushMessage&)> handler) {
    inner.SetMessageHandler(std::move(handler));
}

void RecordingBackend::LogEvent(const std::string& name, double valueToSum, const Cloud::EventParams& params) {
    events.push_back(LoggedEvent{name, valueToSum, params});
    inner.LogEvent(name, valueToSum, params);
}

}  // namespace TestSupport
