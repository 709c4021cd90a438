#pragma once
// The frame thread's side of a transport: which subscriptions are still wanted, what the
// game last saw at each path (WriteBases.h), and the call-backs themselves. A transport's
// network side posts to the completion queue a task that hands its result to the desk; the
// desk drops what arrives for a subscription the game has given up and records every value
// it passes on before the game's call-back runs. Frame thread only.
#include <map>
#include <optional>
#include <string>

#include "cloud/Backend.h"
#include "cloud/WriteBases.h"

namespace Cloud {

class DeliveryDesk {
public:
    using SubscriptionId = Backend::SubscriptionId;

    // ---- subscriptions ----
    // A new subscription to `path`; its values reach `onValue` until it ends or is closed.
    SubscriptionId Open(const std::string& path, Backend::Done<ValueResult> onValue);
    bool Active(SubscriptionId id) const { return subscriptions.count(id) != 0; }
    // The game no longer wants it: nothing more reaches its call-back.
    void Close(SubscriptionId id) { subscriptions.erase(id); }
    // A value for the subscription, recorded as seen at its path.
    void Deliver(SubscriptionId id, const JsonText& value);
    // The subscription's one error result; it ends.
    void End(SubscriptionId id, const std::string& error);

    // ---- one-off answers ----
    // A read's answer; a value read is recorded as seen.
    void Read(const std::string& path, const ValueResult& result, const Backend::Done<ValueResult>& done);
    // The base of a write the game makes now (WriteBases::Write).
    std::optional<JsonText> Write(const std::string& path, const JsonText& mine) { return bases.Write(path, mine); }
    // A write's answer: what the backend stored (none: refused), then the caller's call-back.
    void Written(const std::string& path, const std::optional<JsonText>& stored, const std::string& error,
                 const Backend::Done<BackendStatus>& done);

    // Another account: nothing seen before counts.
    void AccountChanged() { bases.Clear(); }

private:
    struct Subscription {
        std::string path;
        Backend::Done<ValueResult> onValue;
    };
    std::map<SubscriptionId, Subscription> subscriptions;
    SubscriptionId nextId = 1;
    WriteBases bases;
};

}  // namespace Cloud
