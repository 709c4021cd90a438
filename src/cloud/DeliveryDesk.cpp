/*
 * Routes a transport's results to the game's call-backs, finding each subscription by an id
 * counted up from 1. A value goes into the write bases before its call-back runs, so a write made
 * inside that call-back already starts from the value just seen. Results for an id no longer in
 * the map are dropped without a word.
 */
#include "cloud/DeliveryDesk.h"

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
    // Erased before the call, so the call-back finds its subscription already inactive and may
    // open a new one; a second End for this id does nothing.
    subscriptions.erase(found);
    if (onValue) onValue(ValueResult{error, std::nullopt});
}

void DeliveryDesk::Read(const std::string& path, const ValueResult& result, const Backend::Done<ValueResult>& done) {
    if (result.Ok()) bases.Seen(path, result.json);
    if (done) done(result);
}

void DeliveryDesk::Written(const std::string& path, const std::optional<JsonText>& stored, const std::string& error,
                           const Backend::Done<BackendStatus>& done) {
    bases.Confirmed(path, stored);
    if (done) done(BackendStatus{error});
}

}  // namespace Cloud
