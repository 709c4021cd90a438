// Other servers' writes that came with their values (PostgreSQL's change feed): each version
// of a record is handed to its subscribers in commit order, so that a value followed quickly by
// another is still seen, as it was readable for a while.
#include <map>
#include <set>

#include "core/CoreImpl.h"
#include "core/DbPath.h"

namespace Core {
namespace {

// Where a subscription's value read on its own falls among `shown`, the versions `writes` this
// pass carries as it shows them: the index of the first it has not seen. The read's moment is
// not placed among the versions, so the value is placed by its text: after the last version
// (one not known to follow the read) showing it, or before them all when none does. That is
// sure once a version known to follow the read is here: every version before the read has
// come by then. Otherwise only while the latest version shows what is there now; size() + 1
// when it does not (read as the feed lagged, say): read it now.
Result<size_t> FirstUnseen(Notifier& notifier, const Subscription& subscription, const std::vector<SharedText>& shown,
                           const std::vector<const NodeWrite*>& writes) {
    using R = Result<size_t>;
    const auto follows = [&](size_t at) {
        return subscription.readBefore > 0 && writes[at]->version >= subscription.readBefore;
    };
    size_t from = 0;
    for (size_t at = shown.size(); at > 0; --at) {
        if (!follows(at - 1) && SameText(shown[at - 1], subscription.last)) {
            from = at;
            break;
        }
    }
    if (from == shown.size() || follows(shown.size() - 1)) return R::Of(from);
    Result<SharedText> now = notifier.ValueFor(subscription);
    if (!now.Ok()) return R::Fail(now.error);
    return R::Of(SameText(now.value, shown.back()) ? from : shown.size() + 1);
}

}  // namespace

// A record's subscriber (at the record or below it) gets each version; one above the records
// (which sees many of them), one that this core's own writes reached since the last pass
// (whose order against these is unknown), gets the value now, read once; one whose value was
// read on its own (its first, or one read now) gets the versions after it (FirstUnseen). Rows
// that are no records, and records whose latest version's text did not come, stay in `unread`
// (which holds every key written) for the caller to read now.
Status BackendCore::Impl::NoticeWrittenValues(const std::vector<NodeWrite>& written, std::vector<std::string>& unread) {
    // Records whose latest version here came without its text (an edit below the record, say):
    // the versions before it are handed out, and then the row is read. A whole version after it
    // is the record entire again, so only the versions not known are missed.
    std::set<std::string> unknown;
    // The texts by key, in commit order; parsed only where a subscriber wants them (most
    // records written elsewhere have none here).
    std::map<std::string, std::vector<const NodeWrite*>> versions;
    for (const NodeWrite& write : written) {
        if (write.key.find('/') == std::string::npos) continue;  // no record: read
        if (!write.known) {
            unknown.insert(write.key);
            continue;
        }
        unknown.erase(write.key);
        versions[write.key].push_back(&write);
    }
    std::erase_if(unread, [&](const std::string& key) { return versions.contains(key) && !unknown.contains(key); });
    if (versions.empty()) return Status::Success();
    {
        // Taken once a pass, and held into the delivery: writes keep it busy, and each wait
        // for it holds up every change behind this pass.
        std::unique_lock lock = LockForFeed();
        Batch batch;
        std::set<SubscriptionId> reached;
        std::set<SubscriptionId> readNow;
        std::map<SubscriptionId, SharedText> sent;  // the last value queued in this pass
        for (const auto& [key, writes] : versions) {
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
                    for (const NodeWrite* write : writes) {
                        values.push_back(write->value ? std::optional<Json>(Json::parse(*write->value, nullptr, false))
                                                      : std::nullopt);
                        unreadable = unreadable || (values.back() && values.back()->is_discarded());
                    }
                }
                const bool alone = subscription.readAlone == subscription.notified;
                const bool mixed = subscription.notified != subscription.feedSeen;
                if (subscription.path.size() < 2 || (mixed && !alone) || unreadable) {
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
                size_t from = 0;
                if (alone) {
                    Result<size_t> placed = FirstUnseen(notifier, subscription, slot->second, writes);
                    if (!placed.Ok()) {
                        store->ResetAll();
                        return Status::Fail(placed.error);
                    }
                    if (placed.value == slot->second.size() + 1) {
                        readNow.insert(id);
                        continue;
                    }
                    from = placed.value;
                }
                SharedText& last = sent.try_emplace(id, subscription.last).first->second;
                for (size_t at = from; at < slot->second.size(); ++at) {
                    const SharedText& text = slot->second[at];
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
        // What they hold now is the latest: the next pass may hand them what it carries, after
        // what they hold where that was read now.
        for (const SubscriptionId id : reached) {
            if (const auto at = notifier.subscriptions.find(id); at != notifier.subscriptions.end()) {
                at->second.feedSeen = at->second.notified;
                at->second.readAlone = readNow.contains(id) ? at->second.notified : 0;
                at->second.readBefore = 0;
            }
        }
        store->ResetAll();
        notifier.DeliverHeld(lock);
    }
    return Status::Success();
}

}  // namespace Core
