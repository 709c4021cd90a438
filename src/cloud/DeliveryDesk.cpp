#include "cloud/DeliveryDesk.h"

#include "cloud/JsonMerge.h"

namespace Cloud {

DeliveryDesk::SubscriptionId DeliveryDesk::Open(const std::string& path, Backend::Done<ValueResult> onValue) {
    const SubscriptionId id = nextId++;
    subscriptions.emplace(id, Subscription{path, std::move(onValue)});
    return id;
}

void DeliveryDesk::Deliver(SubscriptionId id, const JsonText& value) {
    const auto found = subscriptions.find(id);
    if (found == subscriptions.end()) return;
    bases.Seen(found->second.path, value);
    // A copy: the call-back may close its own subscription or open others.
    const Backend::Done<ValueResult> onValue = found->second.onValue;
    if (onValue) onValue(ValueResult{"", value});
}

void DeliveryDesk::End(SubscriptionId id, const std::string& error) {
    const auto found = subscriptions.find(id);
    if (found == subscriptions.end()) return;
    const Backend::Done<ValueResult> onValue = std::move(found->second.onValue);
    subscriptions.erase(found);
    if (onValue) onValue(ValueResult{error, std::nullopt});
}

void DeliveryDesk::Read(const std::string& path, const ValueResult& result, const Backend::Done<ValueResult>& done) {
    if (result.Ok()) bases.Seen(path, result.json);
    if (done) done(result);
}

std::optional<DeliveryDesk::NewWrite> DeliveryDesk::Take(const std::string& path, const std::string& json) {
    bool valid = true;
    JsonText mine = SortedJsonText(json, &valid);
    if (!valid) return std::nullopt;
    std::optional<JsonText> base = bases.Write(path, mine);
    return NewWrite{std::move(mine), std::move(base)};
}

void DeliveryDesk::Written(const std::string& path, const std::optional<JsonText>& stored, const std::string& error,
                           const Backend::Done<BackendStatus>& done) {
    bases.Confirmed(path, stored);
    if (done) done(BackendStatus{error});
}

void DeliveryDesk::SignedIn(const BackendUser& who, const Backend::Done<AuthResult>& done) {
    if (!user || user->id != who.id) AccountChanged();
    user = who;
    if (done) done(AuthResult{"", false, who});
}

void DeliveryDesk::SignedOut() {
    user.reset();
    AccountChanged();
}

void DeliveryDesk::Attached(BackendUser changed, const Backend::Done<AuthResult>& done) {
    if (user && user->id == changed.id) {
        if (changed.photoUrl.empty()) changed.photoUrl = user->photoUrl;
        user = changed;
    }
    if (done) done(AuthResult{"", false, changed});
}

}  // namespace Cloud
