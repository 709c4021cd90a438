// Other servers' writes that came with their values (PostgreSQL's change feed): each version
// of a record is handed to its subscribers in commit order, so that a value followed quickly by
// another is still seen, as it was readable for a while.
#include <map>
#include <set>

#include "core/CoreImpl.h"

namespace Core {
namespace {

std::vector<std::string> RowPath(const std::string& key) {
    const size_t slash = key.find('/');
    std::vector<std::string> path{key.substr(0, slash)};
    if (slash != std::string::npos) path.push_back(key.substr(slash + 1));
    return path;
}

}  // namespace

// A record's subscriber (at the record or below it) gets each version; one above the records
// (which sees many of them), one that this core's own writes reached since the last pass
// (whose order against these is unknown), gets the value now, read once. Rows that are no
// records, and records with a version whose text did not come, stay in `unread` (which holds
// every key written) for the caller to read now.
Status BackendCore::Impl::NoticeWrittenValues(const std::vector<NodeWrite>& written, std::vector<std::string>& unread) {
    std::set<std::string> unknown;
    // The texts by key, in commit order; parsed only where a subscriber wants them (most
    // records written elsewhere have none here).
    std::map<std::string, std::vector<const std::optional<std::string>*>> versions;
    for (const NodeWrite& write : written) {
        if (unknown.contains(write.key)) continue;
        if (!write.known || write.key.find('/') == std::string::npos) {
            unknown.insert(write.key);
            versions.erase(write.key);
            continue;
        }
        versions[write.key].push_back(&write.value);
    }
    std::erase_if(unread, [&](const std::string& key) { return versions.contains(key); });
    if (versions.empty()) return Status::Success();
    {
        // Taken once a pass, and held into the delivery: writes keep it busy, and each wait
        // for it holds up every change behind this pass.
        std::unique_lock lock = LockForFeed();
        Batch batch;
        std::set<SubscriptionId> reached;
        std::set<SubscriptionId> readNow;
        std::map<SubscriptionId, SharedText> sent;  // the last value queued in this pass
        for (const auto& [key, texts] : versions) {
            std::vector<std::string> path = RowPath(key);
            std::vector<SubscriptionId> found;
            Notifier::Affected(notifier.byPath, path, found);
            batch.written.push_back(std::move(path));
            // The texts of each version as one path and view shows them, shared by its subscribers.
            std::map<std::pair<std::string, bool>, std::vector<SharedText>> shown;
            std::vector<std::optional<Json>> values;
            bool parsed = false;
            bool unreadable = false;  // text refused by the parser: shown as a read shows it
            for (const SubscriptionId id : std::set<SubscriptionId>(found.begin(), found.end())) {
                const Subscription& subscription = notifier.subscriptions.at(id);
                reached.insert(id);
                if (!parsed && subscription.path.size() >= 2) {
                    parsed = true;
                    for (const std::optional<std::string>* text : texts) {
                        values.push_back(*text ? std::optional<Json>(Json::parse(**text, nullptr, false))
                                               : std::nullopt);
                        unreadable = unreadable || (values.back() && values.back()->is_discarded());
                    }
                }
                if (subscription.path.size() < 2 || subscription.notified != subscription.feedSeen || unreadable) {
                    readNow.insert(id);
                    continue;
                }
                const auto [slot, fresh] = shown.try_emplace({subscription.key, subscription.publicView});
                if (fresh) {
                    for (const std::optional<Json>& value : values) {
                        const Json* node = value ? Find(*value, subscription.path, 2) : nullptr;
                        slot->second.push_back(Shared(
                            Dumped(Viewed(node ? std::optional<Json>(*node) : std::nullopt, subscription.publicView))));
                    }
                }
                SharedText& last = sent.try_emplace(id, subscription.last).first->second;
                for (const SharedText& text : slot->second) {
                    if (SameText(text, last)) continue;
                    batch.notices.push_back(Notice{id, text, nullptr});
                    last = text;
                }
            }
        }
        std::map<std::pair<std::string, bool>, SharedText> read;
        for (const SubscriptionId id : readNow) {
            const Subscription& subscription = notifier.subscriptions.at(id);
            const auto [slot, fresh] = read.try_emplace({subscription.key, subscription.publicView});
            if (fresh) {
                Result<SharedText> now = notifier.ValueFor(subscription);
                if (!now.Ok()) {
                    store->ResetAll();
                    return Status::Fail(now.error);
                }
                slot->second = std::move(now.value);
            }
            if (!SameText(slot->second, subscription.last)) batch.notices.push_back(Notice{id, slot->second, nullptr});
        }
        notifier.DropUnreadable(batch);
        notifier.Enqueue(batch, store->LastCommit());
        // What they hold now is the latest: the next pass may hand them what it carries.
        for (const SubscriptionId id : reached) {
            if (const auto at = notifier.subscriptions.find(id); at != notifier.subscriptions.end()) {
                at->second.feedSeen = at->second.notified;
            }
        }
        store->ResetAll();
        notifier.DeliverHeld(lock);
    }
    return Status::Success();
}

}  // namespace Core
