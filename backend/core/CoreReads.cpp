// Reads and subscriptions, and what other writers changed.
//
// A read is answered only once what it saw is on disk, as a notice is (Notifier.h): nobody
// sees a value that a crash could take back. A subscription's first value goes through the
// notifier's queue like any other, so it never overtakes a change committed before it.
//
// Other writers: cores sharing a PostgreSQL database hear of each other's commits from the
// store (NoticeStoreChanges, on the store's thread); processes sharing an SQLite file are
// looked for when asked (NoticeOtherWriters). Either way the values a subscriber may see are
// read again and sent where they differ from the last one sent.
#include <map>
#include <set>

#include "core/CoreImpl.h"
#include "core/DbPath.h"
#include "core/PgChangeFeed.h"
#include "core/RecordEdits.h"

namespace Core {

// Brings this core's subscribers what other writers changed: the values a write of those rows
// can reach, read again and sent where they differ from the last one sent; push messages
// queued elsewhere for tokens watched here.
Status BackendCore::Impl::NoticeStoreChanges(const StoreChanges& changes) {
    if (!feedTree || changes.everything || changes.nodes.empty()) return NoticeLocked(changes);
    std::vector<std::string> unread = changes.nodes;
    if (!changes.written.empty()) {
        if (Status status = NoticeWrittenValues(changes.written, unread); !status.Ok()) return status;
    }
    if (!unread.empty()) {
        if (Status status = NoticeNodesApart(unread); !status.Ok()) return status;
    }
    if (changes.pushTokens.empty() && !changes.accounts) return Status::Success();
    StoreChanges rest = changes;
    rest.nodes.clear();
    return NoticeLocked(rest);
}

namespace {

// A PostgreSQL array of the keys, each quoted.
std::string KeyArray(const std::set<std::string>& keys) {
    std::string list = "{";
    for (const std::string& key : keys) {
        if (list.size() > 1) list += ',';
        list += '"';
        for (char c : key) {
            if (c == '"' || c == '\\') list += '\\';
            list += c;
        }
        list += '"';
    }
    list += '}';
    return list;
}

// The records that are there, by key, each its row with its edits applied (RecordEdits.h),
// in two statements. A record whose row or edits cannot be read as JSON is left out.
Result<std::map<std::string, Json>> ReadRecords(Store& store, const std::set<std::string>& keys) {
    using R = Result<std::map<std::string, Json>>;
    std::map<std::string, Json> records;
    if (keys.empty()) return R::Of(std::move(records));
    const std::string list = KeyArray(keys);
    Result<Statement*> select = store.Prepare("SELECT path, value FROM nodes WHERE path = ANY (?1::text[])");
    if (!select.Ok()) return R::Fail(select.error);
    select.value->Bind(1, list);
    while (true) {
        Result<bool> row = select.value->Step();
        if (!row.Ok()) return R::Fail(row.error);
        if (!row.value) break;
        Json record = Json::parse(select.value->Text(1), nullptr, false);
        if (!record.is_discarded()) records.emplace(select.value->Text(0), std::move(record));
    }
    Result<Statement*> changes = store.Prepare(
        "SELECT record, path, value FROM node_edits WHERE record = ANY (?1::text[]) AND seq > 0 ORDER BY record, seq");
    if (!changes.Ok()) return R::Fail(changes.error);
    changes.value->Bind(1, list);
    std::map<std::string, std::vector<RecordEdit>> edits;
    while (true) {
        Result<bool> row = changes.value->Step();
        if (!row.Ok()) return R::Fail(row.error);
        if (!row.value) break;
        RecordEdit edit{changes.value->Text(1), std::nullopt};
        if (!changes.value->IsNull(2)) edit.value = changes.value->Text(2);
        edits[changes.value->Text(0)].push_back(std::move(edit));
    }
    for (const auto& [key, recordEdits] : edits) {
        const auto record = records.find(key);
        if (record == records.end()) continue;
        // Left empty, the record is gone; a damaged one is read again the slow way, which says so.
        if (!ApplyEdits(record->second, key, recordEdits).Ok() || record->second.is_null() ||
            (record->second.is_structured() && record->second.empty())) {
            records.erase(record);
        }
    }
    return R::Of(std::move(records));
}

}  // namespace

// The records written are read on the feed's own connection, in one statement and without
// the lock, so that a group commit holding it (or a slow write on the core's connection) does
// not hold up other servers' changes; the lock is taken once, to hand the values out. Where
// this core's own writes (or a first value) reached a subscriber since the last such pass,
// the order of those and the read is unknown: that subscriber's value is read again under
// the lock, as it is for a subscriber of a node above a record.
Status BackendCore::Impl::NoticeNodesApart(const std::vector<std::string>& nodes) {
    std::set<std::string> recordKeys;
    for (const std::string& key : nodes) {
        if (key.find('/') != std::string::npos) recordKeys.insert(key);
    }
    Result<std::map<std::string, Json>> records = ReadRecords(*feedStore, recordKeys);
    feedStore->ResetAll();
    if (!records.Ok()) return Status::Fail(records.error);
    const std::map<std::string, Json>& parsed = records.value;
    {
        Guard lock(*this, LockForFeed());
        Batch batch;
        std::vector<SubscriptionId> found;
        for (const std::string& key : nodes) {
            std::vector<std::string> path = RowPath(key);
            Notifier::Affected(notifier.byPath, path, found);
            batch.written.push_back(std::move(path));
        }
        const std::set<SubscriptionId> ids(found.begin(), found.end());
        // Read once for every subscriber of the same path and view (many streams watch one record).
        std::map<std::pair<std::string, bool>, SharedText> read;
        for (SubscriptionId id : ids) {
            Subscription& subscription = notifier.subscriptions.at(id);
            const auto [slot, fresh] = read.try_emplace({subscription.key, subscription.publicView});
            const auto record = subscription.path.size() >= 2
                                    ? parsed.find(subscription.path[0] + "/" + subscription.path[1])
                                    : parsed.end();
            const bool mixed = subscription.notified != subscription.feedSeen;
            if (!mixed && record != parsed.end()) {
                if (fresh) {
                    const Json* node = Find(record->second, subscription.path, 2);
                    slot->second = Shared(
                        Dumped(Viewed(node ? std::optional<Json>(*node) : std::nullopt, subscription.publicView)));
                }
            } else {
                Result<SharedText> now = notifier.ValueFor(subscription);
                if (!now.Ok()) return Status::Fail(now.error);
                slot->second = std::move(now.value);
            }
            if (!SameText(slot->second, subscription.last)) batch.notices.push_back(Notice{id, slot->second, nullptr});
        }
        notifier.DropUnreadable(batch);
        notifier.Enqueue(batch, store->LastCommit());
        // What they hold now is the latest, read on its own: the next pass may hand them what it
        // reads, or the versions it carries after this value.
        for (SubscriptionId id : ids) {
            if (const auto at = notifier.subscriptions.find(id); at != notifier.subscriptions.end()) {
                at->second.feedSeen = at->second.notified;
                at->second.readAlone = at->second.notified;
                at->second.readBefore = 0;
            }
        }
    }
    notifier.Deliver();
    return Status::Success();
}

Status BackendCore::Impl::NoticeLocked(const StoreChanges& changes) {
    std::vector<std::shared_ptr<std::function<void()>>> accountsChanged;
    {
        Guard lock(*this, LockForFeed());
        Batch batch;
        std::vector<SubscriptionId> found;
        if (changes.everything) {
            for (const auto& [id, subscription] : notifier.subscriptions) {
                if (subscription.pushToken.empty()) found.push_back(id);
            }
            // Every watched read right is judged again.
            for (const auto& [key, id] : notifier.byReadRight) batch.written.push_back({key.substr(0, key.find('/'))});
        } else {
            for (const std::string& key : changes.nodes) {
                std::vector<std::string> path = RowPath(key);
                Notifier::Affected(notifier.byPath, path, found);
                batch.written.push_back(std::move(path));
            }
        }
        const std::set<SubscriptionId> ids(found.begin(), found.end());
        // Read once for every subscriber of the same path and view (many streams watch one record).
        std::map<std::pair<std::string, bool>, SharedText> read;
        for (SubscriptionId id : ids) {
            const Subscription& subscription = notifier.subscriptions.at(id);
            const auto [slot, fresh] = read.try_emplace({subscription.key, subscription.publicView});
            if (fresh) {
                Result<SharedText> value = notifier.ValueFor(subscription);
                if (!value.Ok()) return Status::Fail(value.error);
                slot->second = std::move(value.value);
            }
            if (!SameText(slot->second, subscription.last)) batch.notices.push_back(Notice{id, slot->second, nullptr});
        }
        notifier.DropUnreadable(batch);
        notifier.Enqueue(batch, store->LastCommit());
        std::set<std::string> tokens(changes.pushTokens.begin(), changes.pushTokens.end());
        if (changes.everything) {
            for (const auto& [token, id] : notifier.byPushToken) tokens.insert(token);
        }
        for (const std::string& token : tokens) {
            if (!notifier.byPushToken.contains(token)) continue;
            Transaction transaction(*store);
            if (!transaction.Started().Ok()) return transaction.Started();
            const size_t queued = notifier.Queued();
            Status taken = notifier.TakePushLocked(token);
            if (taken.Ok()) taken = transaction.Commit();
            if (!taken.Ok()) {
                notifier.Unqueue(queued);
                return taken;
            }
        }
        if (changes.accounts || changes.everything) accountsChanged = onAccountsChanged;
    }
    notifier.Deliver();
    for (const auto& handler : accountsChanged) {
        if (*handler) (*handler)();
    }
    return Status::Success();
}

void BackendCore::OnAccountsChangedElsewhere(std::function<void()> handler) {
    Guard lock(*impl);
    impl->onAccountsChanged.push_back(std::make_shared<std::function<void()>>(std::move(handler)));
}

Status BackendCore::NoticeOtherWriters() {
    return Shielded("NoticeOtherWriters", [&]() -> Status {
        uint64_t seen = 0;
        {
            Guard lock(*impl);
            Result<int64_t> version = impl->store->DataVersion();
            if (!version.Ok()) return Status::Fail(version.error);
            if (version.value == impl->dataVersion) return Status::Success();
            impl->dataVersion = version.value;
            Batch batch;
            for (const auto& [id, subscription] : impl->notifier.subscriptions) {
                if (!subscription.pushToken.empty()) continue;
                Result<SharedText> value = impl->notifier.ValueFor(subscription);
                if (!value.Ok()) return Status::Fail(value.error);
                if (!SameText(value.value, subscription.last))
                    batch.notices.push_back(Notice{id, std::move(value.value), nullptr});
            }
            seen = impl->store->LastCommit();
            impl->notifier.Enqueue(batch, seen);
        }
        // A failed flush dropped what was queued: the caller must hear of it, not success.
        return impl->notifier.DeliverWhenDurable(seen);
    });
}

Result<std::optional<std::string>> BackendCore::Get(const Identity& who, std::string_view pathText) {
    return Shielded("Get", [&]() -> Result<std::optional<std::string>> {
        using R = Result<std::optional<std::string>>;
        Result<std::vector<std::string>> path = ParsePath(pathText);
        if (!path.Ok()) return R::Fail(path.error);
        R read;
        uint64_t seen = 0;
        {
            Guard lock(*impl);
            Result<ReadView> view = impl->rules.CanRead(who, path.value);
            if (!view.Ok()) return R::Fail(view.error);
            Result<std::optional<Json>> value = impl->tree.Get(path.value);
            if (!value.Ok()) return R::Fail(value.error);
            read = R::Of(Dumped(Viewed(std::move(value.value), view.value == ReadView::Public)));
            seen = impl->store->LastCommit();
        }
        // Nobody reads a value that is not yet on disk.
        if (Status durable = impl->store->MakeDurable(seen); !durable.Ok()) return R::Fail(durable.error);
        return read;
    });
}

Result<std::optional<std::string>> BackendCore::GetRoot(const Identity& who) {
    return Shielded("GetRoot", [&]() -> Result<std::optional<std::string>> {
        using R = Result<std::optional<std::string>>;
        if (!who.admin) return R::Fail("permission denied: only the admin reads the whole database");
        R read;
        uint64_t seen = 0;
        {
            Guard lock(*impl);
            Result<std::optional<Json>> value = impl->tree.Root();
            if (!value.Ok()) return R::Fail(value.error);
            read = R::Of(Dumped(value.value));
            seen = impl->store->LastCommit();
        }
        if (Status durable = impl->store->MakeDurable(seen); !durable.Ok()) return R::Fail(durable.error);
        return read;
    });
}

Result<SubscriptionId> BackendCore::Subscribe(const Identity& who, std::string_view pathText, ValueCallback callback) {
    return SubscribeWhileReadable(who, pathText, std::move(callback), {});
}

Result<SubscriptionId> BackendCore::SubscribeWhileReadable(const Identity& who, std::string_view pathText,
                                                           ValueCallback callback, std::function<void()> onReadLost) {
    // Each subscriber of this kind gets its own copy, as it always did.
    SharedValueCallback copying;
    if (callback) {
        copying = [callback = std::move(callback)](const SharedJson& json) {
            callback(json ? std::optional<std::string>(*json) : std::nullopt);
        };
    }
    return SubscribeShared(who, pathText, std::move(copying), std::move(onReadLost));
}

Result<SubscriptionId> BackendCore::SubscribeShared(const Identity& who, std::string_view pathText,
                                                    SharedValueCallback callback, std::function<void()> onReadLost) {
    return Shielded("Subscribe", [&]() -> Result<SubscriptionId> {
        using R = Result<SubscriptionId>;
        Result<std::vector<std::string>> path = ParsePath(pathText);
        if (!path.Ok()) return R::Fail(path.error);
        if (!callback) return R::Fail("a subscription needs a callback");
        SubscriptionId id = 0;
        uint64_t seen = 0;
        {
            Guard lock(*impl);
            Result<ReadView> view = impl->rules.CanRead(who, path.value);
            if (!view.Ok()) return R::Fail(view.error);
            Subscription subscription;
            subscription.key = JoinPath(path.value, path.value.size());
            subscription.publicView = view.value == ReadView::Public;
            subscription.callback = std::make_shared<SharedValueCallback>(std::move(callback));
            if (onReadLost) {
                subscription.who = who;
                subscription.onReadLost = std::make_shared<std::function<void()>>(std::move(onReadLost));
                if (auto depends = AccessRules::ReadRightDependsOn(who, path.value)) {
                    subscription.readRightKey = JoinPath(*depends, depends->size());
                }
            }
            subscription.path = std::move(path.value);
            Result<SharedText> value = impl->notifier.ValueFor(subscription);
            if (!value.Ok()) return R::Fail(value.error);
            subscription.last = value.value;
            if (impl->feedTree) subscription.readBefore = PgChangeFeed::LatestVersion(*impl->store) + 1;
            id = impl->notifier.Add(std::move(subscription));
            seen = impl->store->LastCommit();
            impl->notifier.EnqueueFirst(id, std::move(value.value), seen);
        }
        // Its first value was dropped with the failed flush: an id now would wait for ever.
        if (Status durable = impl->notifier.DeliverWhenDurable(seen); !durable.Ok()) {
            Unsubscribe(id);
            return R::Fail(durable.error);
        }
        return R::Of(id);
    });
}

void BackendCore::Unsubscribe(SubscriptionId id) {
    try {
        Guard lock(*impl);
        impl->notifier.Remove(id);
    } catch (...) {
        // Nothing to report to: the subscription may stay until the core closes.
    }
}

Result<std::vector<std::string>> BackendCore::QueryChildKeysEqual(const Identity& who, std::string_view pathText,
                                                                  std::string_view field, std::string_view value) {
    return Shielded("QueryChildKeysEqual", [&]() -> Result<std::vector<std::string>> {
        using R = Result<std::vector<std::string>>;
        Result<std::vector<std::string>> path = ParsePath(pathText);
        if (!path.Ok()) return R::Fail(path.error);
        if (Status key = ValidateKey(field); !key.Ok()) return R::Fail("bad field: " + key.error);
        R keys;
        uint64_t seen = 0;
        {
            Guard lock(*impl);
            if (Status allowed = impl->rules.CanQuery(who, path.value, std::string(field)); !allowed.Ok()) {
                return R::Fail(allowed.error);
            }
            keys = impl->tree.ChildKeysWhere(path.value, std::string(field), std::string(value));
            seen = impl->store->LastCommit();
        }
        if (Status durable = impl->store->MakeDurable(seen); !durable.Ok()) return R::Fail(durable.error);
        return keys;
    });
}

}  // namespace Core
