#include "core/BackendCore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "common/DataFolder.h"
#include "core/AccessRules.h"
#include "core/DbPath.h"
#include "core/ETag.h"
#include "core/FileStore.h"
#include "core/JsonText.h"
#include "core/JsonTree.h"
#include "core/JsonValue.h"
#include "core/PushRegistry.h"
#include "core/FriendNotice.h"
#include "core/RaidNotice.h"
#include "core/SignInThrottle.h"
#include "core/OpenStore.h"

namespace Core {
namespace {

const char* const wrongLogin = "wrong e-mail or password";

struct Subscription {
    std::vector<std::string> path;
    std::string key;
    std::string pushToken;  // set for push watchers
    bool publicView = false;  // a friend's record: only its public part is delivered
    std::shared_ptr<SharedValueCallback> callback;
    Identity who;                                // judged again after writes when onReadLost is set
    std::shared_ptr<std::function<void()>> onReadLost;
    std::string readRightKey;  // where the read right hangs on data (see AccessRules::ReadRightDependsOn)
    SharedText last;           // the value last notified (path subscriptions)
};

struct Notice {
    SubscriptionId id;
    SharedText value;
    std::shared_ptr<std::function<void()>> readLost;  // set: call this instead of a value callback
    uint64_t commit = 0;  // the store's commit the value comes from: sent once that is on disk
};

// What a transaction changed: the notices to send once it is committed, and the paths it
// wrote, whose readers' rights are judged again.
struct Batch {
    std::vector<Notice> notices;
    std::vector<std::vector<std::string>> written;
};

bool SameText(const SharedText& a, const SharedText& b) {
    if (!a || !b) return !a && !b;
    return a == b || *a == *b;
}

SharedText Shared(std::optional<std::string> text) {
    return text ? std::make_shared<const std::string>(std::move(*text)) : nullptr;
}

int64_t SystemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Text refused on the way in can still sit in a database written by an earlier version;
// it is shown replaced rather than failing every read of its parents.
std::optional<std::string> Dumped(const std::optional<Json>& value) {
    return value ? std::optional<std::string>(value->dump(-1, ' ', false, Json::error_handler_t::replace))
                 : std::nullopt;
}

std::optional<Json> Viewed(std::optional<Json> value, bool publicView) {
    if (value && publicView) value = AccessRules::PublicView(*value);
    return value;
}

std::string TooManySignIns(int64_t wait) {
    return "too many failed sign-ins; try again in " + std::to_string(wait) + (wait == 1 ? " second" : " seconds");
}

// Callers get an error value, never an exception, whatever goes wrong inside.
template <class Body>
auto Shielded(const char* call, Body&& body) noexcept -> decltype(body()) {
    using R = decltype(body());
    try {
        return body();
    } catch (const std::exception& error) {
        return R::Fail(std::string("internal error in ") + call + ": " + error.what());
    } catch (...) {
        return R::Fail(std::string("internal error in ") + call);
    }
}

// The game's building configuration, which prices raid hits.
RaidPrices LoadRaidPrices(std::filesystem::path file) {
    if (file.empty()) {
        const Common::DataFolderLookup assets = Common::FindDataFolder("assets");
        if (!assets.Found()) return RaidPrices{{}, assets.error};
        file = assets.folder / Common::BuildingConfigFile;
    }
    Common::BuildingRowsRead read = Common::ReadBuildingConfigFile(file);
    return RaidPrices{std::move(read.rows), std::move(read.error)};
}

}  // namespace

struct BackendCore::Impl {
    CoreOptions options;
    std::unique_ptr<Store> store;
    JsonTree tree;
    AccessRules rules;
    Accounts accounts;
    FileStore files;
    EventLog events;
    PushRegistry push;
    Mailbox mail;
    SignInGuard signIns;

    std::mutex mutex;
    std::map<SubscriptionId, Subscription> subscriptions;
    std::multimap<std::string, SubscriptionId> byPath;
    std::multimap<std::string, SubscriptionId> byPushToken;
    // Watched subscriptions whose read right hangs on stored data, by that data's path.
    std::multimap<std::string, SubscriptionId> byReadRight;
    std::deque<Notice> notices;
    bool delivering = false;
    std::atomic<bool> deliverLater{false};  // notices may be due: the lock's holder delivers them
    // During a group's transaction: tops known to hold records (no leaf), so each write of a
    // record need not look again.
    std::optional<std::set<std::string, std::less<>>> recordTops;
    SubscriptionId nextId = 1;
    int64_t dataVersion = 0;  // SQLite's data_version at the last look for other writers
    CanonicalJson canonical;
    std::vector<std::shared_ptr<std::function<void()>>> onAccountsChanged;  // guarded by mutex

    std::once_flag dummyOnce;
    std::string dummyHash;

    Impl(CoreOptions givenOptions, std::unique_ptr<Store> givenStore)
        : options(std::move(givenOptions)),
          store(std::move(givenStore)),
          tree(*store),
          rules(tree, LoadRaidPrices(options.buildingConfigFile)),
          accounts(*store, options.sessionSeconds, options.refreshSeconds),
          files(*store, options.bucketFolder, options.downloadAddressBase),
          events(*store),
          push(*store),
          mail(*store) {}

    int64_t Now() const { return options.now ? options.now() : SystemNow(); }

    // SetGroup's two steps (see CommitGroup); `call` names the one asked, in an internal error.
    CommittedGroup CommitGroup(std::vector<GroupWrite>& writes, const char* call);
    std::vector<Result<std::string>> FinishGroup(CommittedGroup committed);
    uint64_t TellFriendAdded(const std::string& addedId, const std::string& adderId);

    // Entries of `index` that a write at `path` touches: at it, above it or below it.
    static void Affected(const std::multimap<std::string, SubscriptionId>& index, const std::vector<std::string>& path,
                         std::vector<SubscriptionId>& ids) {
        if (index.empty()) return;
        std::string key;
        for (size_t depth = 1; depth <= path.size(); ++depth) {
            if (depth > 1) key += '/';
            key += path[depth - 1];
            const auto [first, last] = index.equal_range(key);
            for (auto it = first; it != last; ++it) ids.push_back(it->second);
        }
        const std::string below = key + "/";
        const std::string end = key + "0";  // '0' follows '/'
        for (auto it = index.lower_bound(below); it != index.end() && it->first < end; ++it) ids.push_back(it->second);
    }

    // What a subscription delivers now, as its subscriber may see it.
    Result<std::optional<std::string>> Current(const Subscription& subscription) {
        Result<std::optional<Json>> value = tree.Get(subscription.path);
        if (!value.Ok()) return Result<std::optional<std::string>>::Fail(value.error);
        return Result<std::optional<std::string>>::Of(Dumped(Viewed(std::move(value.value), subscription.publicView)));
    }

    Result<SharedText> CurrentShared(const Subscription& subscription) {
        Result<std::optional<std::string>> value = Current(subscription);
        if (!value.Ok()) return Result<SharedText>::Fail(value.error);
        return Result<SharedText>::Of(Shared(std::move(value.value)));
    }

    // Caller holds the lock and an open transaction.
    //
    // A subscriber of a whole record, the usual case, is told of a change by comparing texts:
    // the record's row holds the text its subscriber was last sent (so it is in the tree's
    // own form) and the new text is in that form too. Every other subscriber is judged by
    // reading its value before and after the write.
    Status WriteLocked(const std::vector<std::string>& path, const TreeValue& value, Batch& out) {
        out.written.push_back(path);
        std::vector<SubscriptionId> ids;
        Affected(byPath, path, ids);
        bool record = false;
        if (path.size() == 2) {
            if (recordTops && recordTops->contains(path[0])) {
                record = true;
            } else {
                Result<bool> leaf = tree.IsLeaf(path[0]);
                if (!leaf.Ok()) return Status::Fail(leaf.error);
                record = !leaf.value;
                if (record && recordTops) recordTops->insert(path[0]);
            }
        }
        // Only a write of a record keeps its top holding records.
        if (!record && recordTops) recordTops->clear();
        const std::string key = record ? path[0] + "/" + path[1] : std::string();
        std::optional<std::string> oldRow;
        std::optional<SharedText> oldValue;  // the old row's value, when it had to be read
        if (record && !ids.empty()) {
            Result<std::optional<std::string>> row = tree.RowText(key);
            if (!row.Ok()) return Status::Fail(row.error);
            oldRow = std::move(row.value);
        }
        std::vector<SharedText> before(ids.size());
        std::vector<bool> whole(ids.size(), false);
        for (size_t i = 0; i < ids.size(); ++i) {
            const Subscription& subscription = subscriptions.at(ids[i]);
            if (record && !subscription.publicView && subscription.path == path) {
                whole[i] = true;
                if (!oldRow) continue;  // nothing there before
                if (subscription.last && *subscription.last == *oldRow) {
                    before[i] = subscription.last;
                    continue;
                }
                if (!oldValue) {
                    Result<SharedText> read = CurrentShared(subscription);
                    if (!read.Ok()) return Status::Fail(read.error);
                    oldValue = std::move(read.value);
                }
                before[i] = *oldValue;
                continue;
            }
            Result<SharedText> old = CurrentShared(subscription);
            if (!old.Ok()) return Status::Fail(old.error);
            before[i] = std::move(old.value);
        }
        if (Status status = record ? tree.SetRecord(key, value) : tree.Set(path, value); !status.Ok()) return status;
        for (size_t i = 0; i < ids.size(); ++i) {
            SharedText after;
            if (whole[i]) {
                after = value.Text();
            } else {
                Result<SharedText> now = CurrentShared(subscriptions.at(ids[i]));
                if (!now.Ok()) return Status::Fail(now.error);
                after = std::move(now.value);
            }
            if (!SameText(after, before[i])) out.notices.push_back(Notice{ids[i], std::move(after), nullptr});
        }
        return Status::Success();
    }

    SubscriptionId AddSubscription(Subscription subscription) {
        const SubscriptionId id = nextId++;
        if (subscription.pushToken.empty()) byPath.emplace(subscription.key, id);
        else byPushToken.emplace(subscription.pushToken, id);
        if (!subscription.readRightKey.empty()) byReadRight.emplace(subscription.readRightKey, id);
        subscriptions.emplace(id, std::move(subscription));
        return id;
    }

    static void EraseEntry(std::multimap<std::string, SubscriptionId>& index, const std::string& key,
                           SubscriptionId id) {
        const auto [first, last] = index.equal_range(key);
        for (auto it = first; it != last; ++it) {
            if (it->second == id) {
                index.erase(it);
                return;
            }
        }
    }

    void RemoveSubscription(std::map<SubscriptionId, Subscription>::iterator found) {
        const Subscription& subscription = found->second;
        if (subscription.pushToken.empty()) EraseEntry(byPath, subscription.key, found->first);
        else EraseEntry(byPushToken, subscription.pushToken, found->first);
        if (!subscription.readRightKey.empty()) EraseEntry(byReadRight, subscription.readRightKey, found->first);
        subscriptions.erase(found);
    }

    // Ends the watched subscriptions whose caller may no longer read their path, after a
    // committed write; their values from this batch are not delivered. Only those whose read
    // right hangs on a path the batch wrote are judged again.
    void DropUnreadableLocked(Batch& batch) {
        std::vector<SubscriptionId> ids;
        for (const std::vector<std::string>& path : batch.written) Affected(byReadRight, path, ids);
        batch.written.clear();
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        for (const SubscriptionId id : ids) {
            const auto found = subscriptions.find(id);
            if (found == subscriptions.end() || rules.CanRead(found->second.who, found->second.path).Ok()) continue;
            std::erase_if(batch.notices, [id](const Notice& notice) { return notice.id == id; });
            batch.notices.push_back(Notice{id, nullptr, found->second.onReadLost});
            RemoveSubscription(found);
        }
    }

    // `commit`: the store's commit that made the batch's values.
    void Enqueue(Batch& batch, uint64_t commit) {
        for (Notice& notice : batch.notices) {
            if (const auto found = subscriptions.find(notice.id); found != subscriptions.end()) found->second.last = notice.value;
            notice.commit = commit;
            notices.push_back(std::move(notice));
        }
        batch.notices.clear();
    }

    // A notice tells of a value only once the value is on disk; flushes if needed.
    // Returns how the flush went.
    Status DeliverWhenDurable(uint64_t commit) {
        Status flushed = store->MakeDurable(commit);
        if (!flushed.Ok()) {
            // The store has failed: what it kept is unknown, so nothing more is told.
            std::lock_guard lock(mutex);
            std::erase_if(notices, [this](const Notice& notice) { return notice.commit > store->Durable(); });
            return flushed;
        }
        DeliverOrLeave();
        return flushed;
    }

    // The whole record at path[0]/path[1] as a write would leave it, for the rules that judge
    // a write to someone else's record by its outcome (a raid, a reviewer's answer). None where
    // no such rule applies, or where the write removes the record.
    Result<std::optional<Json>> RecordAfter(const Identity& who, const std::vector<std::string>& p,
                                            const TreeValue& value) {
        using R = Result<std::optional<Json>>;
        const bool judged = p.size() >= 2 && p[1] != who.userId &&
                            (p[0] == "PlayerData" || (p[0] == "PlayerQuestData" && who.reviewer));
        if (who.admin || !judged) return R::Of(std::nullopt);
        std::optional<Json> pruned = value.Parsed();
        if (p.size() == 2) return R::Of(std::move(pruned));
        Result<std::optional<Json>> record = tree.Get({p[0], p[1]});
        if (!record.Ok()) return R::Fail(record.error);
        Json whole = record.value ? std::move(*record.value) : Json();
        Place(whole, p, 2, std::move(pruned));
        if (whole.is_null() || (whole.is_structured() && whole.empty())) return R::Of(std::nullopt);
        return R::Of(std::optional<Json>(std::move(whole)));
    }

    // Runs queued notifications outside the lock, one thread at a time, in queue order.
    void Deliver() {
        std::unique_lock lock(mutex);
        DeliverPasses(lock);
    }

    // Deliver, from a thread that must not wait for the lock (the one that flushes, while the
    // next group commits): the thread that holds the lock delivers once it lets go (Guard,
    // or the one delivering).
    void DeliverOrLeave() {
        deliverLater.store(true);  // before trying, so a holder letting go meanwhile sees it
        std::unique_lock lock(mutex, std::try_to_lock);
        if (lock.owns_lock()) DeliverPasses(lock);
    }

    // Passes over the queue until no thread asks for another; the lock is held on entry.
    // Only one thread delivers at a time: one that finds another at it leaves, and the one at
    // it makes the pass asked for meanwhile.
    void DeliverPasses(std::unique_lock<std::mutex>& lock) {
        while (!delivering) {
            deliverLater.store(false);
            DeliverPass(lock);
            lock.unlock();
            if (!deliverLater.load()) return;
            lock.lock();
        }
    }

    void DeliverPass(std::unique_lock<std::mutex>& lock) {
        delivering = true;
        while (!notices.empty() && notices.front().commit <= store->Durable()) {
            Notice notice = std::move(notices.front());
            notices.pop_front();
            if (notice.readLost) {
                lock.unlock();
                try {
                    (*notice.readLost)();
                } catch (...) {
                }
                lock.lock();
                continue;
            }
            const auto found = subscriptions.find(notice.id);
            if (found == subscriptions.end()) continue;
            std::shared_ptr<SharedValueCallback> callback = found->second.callback;
            lock.unlock();
            try {
                (*callback)(notice.value);
            } catch (...) {
                // A throwing callback must not stop the others; the contract forbids it anyway.
            }
            lock.lock();
        }
        delivering = false;
    }

    // Hands the token's waiting messages to its first watcher.
    Status DeliverPushLocked(const std::string& token) {
        const auto watcher = byPushToken.find(token);
        if (watcher == byPushToken.end()) return Status::Success();
        Result<std::vector<std::string>> messages = push.Take(token);
        if (!messages.Ok()) return Status::Fail(messages.error);
        for (std::string& message : messages.value) {
            // Part of the transaction now open, which commits next and in full.
            notices.push_back(Notice{watcher->second, Shared(std::move(message)), nullptr, store->LastCommit() + 1});
        }
        return Status::Success();
    }

    const std::string& DummyHash() {
        std::call_once(dummyOnce, [&] {
            Result<std::string> hash = HashPassword(RandomToken(), options.passwordCost);
            dummyHash = hash.Ok() ? hash.value : std::string();
        });
        return dummyHash;
    }

    Status SeedLocked(std::string_view seedJson, std::string_view houseEmail, Batch& out) {
        Result<Json> seed = ParseValue(seedJson, maxPathDepth);
        if (!seed.Ok()) return Status::Fail("bad seed: " + seed.error);
        if (!seed.value.is_object()) return Status::Fail("bad seed: expected an object");
        if (const auto database = seed.value.find("database"); database != seed.value.end()) {
            if (!database->is_object()) return Status::Fail("bad seed: \"database\" must be an object");
            for (const auto& [top, value] : database->items()) {
                if (Status status = WriteLocked({top}, TreeValue::OfJson(value), out); !status.Ok()) return status;
            }
        }
        const auto house = seed.value.find("houseAccount");
        if (house == seed.value.end()) return Status::Success();
        if (!house->is_object()) return Status::Fail("bad seed: \"houseAccount\" must be an object");
        if (houseEmail.empty()) {
            return Status::Fail("the seed has a house account but no houseAccountEmail was given; set it in "
                                "settings.json or MV_HOUSE_ACCOUNT_EMAIL");
        }
        if (Status status = Accounts::CheckEmail(houseEmail); !status.Ok()) {
            return Status::Fail("houseAccountEmail: " + status.error);
        }
        const std::string email(houseEmail);
        Result<std::optional<std::string>> existing = accounts.IdForEmail(Accounts::EmailKey(email));
        if (!existing.Ok()) return Status::Fail(existing.error);
        std::string id;
        if (existing.value) {
            id = *existing.value;
        } else {
            // Nobody signs in as the house; its password is random and only its hash is kept.
            id = RandomUserId();
            Result<std::string> hash = HashPassword(RandomToken(), options.passwordCost);
            if (!hash.Ok()) return Status::Fail(hash.error);
            if (Status status = accounts.Insert(id, email, hash.value, "House", "", Now()); !status.Ok()) {
                return status;
            }
        }
        for (const char* top : {"PlayerData", "PlayerQuestData"}) {
            const auto record = house->find(top);
            if (record == house->end()) continue;
            Result<std::optional<Json>> stored = tree.Get({top, id});
            if (!stored.Ok()) return Status::Fail(stored.error);
            if (stored.value) continue;
            Json value = *record;
            if (std::string_view(top) == "PlayerData" && value.is_object()) {
                value["playerName"] = email;
                value["playerId"] = id;
            }
            if (Status status = WriteLocked({top, id}, TreeValue::OfJson(std::move(value)), out); !status.Ok()) {
                return status;
            }
        }
        return Status::Success();
    }
};

namespace {

// The core's lock; on leaving, every statement is finished so no read outlives the request.
struct Guard {
    explicit Guard(BackendCore::Impl& impl) : impl(impl), lock(impl.mutex) {}
    ~Guard();
    BackendCore::Impl& impl;
    std::unique_lock<std::mutex> lock;
};

Guard::~Guard() {
    impl.store->ResetAll();
    lock.unlock();
    if (impl.deliverLater.load()) impl.Deliver();
}

// Brings this core's subscribers what other writers changed: the values a write of those rows
// can reach, read again and sent where they differ from the last one sent; push messages
// queued elsewhere for tokens watched here.
Status NoticeStoreChanges(BackendCore::Impl& impl, const StoreChanges& changes) {
    std::vector<std::shared_ptr<std::function<void()>>> accountsChanged;
    {
        Guard lock(impl);
        Batch batch;
        std::vector<SubscriptionId> found;
        if (changes.everything) {
            for (const auto& [id, subscription] : impl.subscriptions) {
                if (subscription.pushToken.empty()) found.push_back(id);
            }
            // Every watched read right is judged again.
            for (const auto& [key, id] : impl.byReadRight) batch.written.push_back({key.substr(0, key.find('/'))});
        } else {
            for (const std::string& key : changes.nodes) {
                const size_t slash = key.find('/');
                std::vector<std::string> path{key.substr(0, slash)};
                if (slash != std::string::npos) path.push_back(key.substr(slash + 1));
                impl.Affected(impl.byPath, path, found);
                batch.written.push_back(std::move(path));
            }
        }
        const std::set<SubscriptionId> ids(found.begin(), found.end());
        // Read once for every subscriber of the same path and view (many streams watch one record).
        std::map<std::pair<std::string, bool>, SharedText> read;
        for (SubscriptionId id : ids) {
            const Subscription& subscription = impl.subscriptions.at(id);
            const auto [slot, fresh] = read.try_emplace({subscription.key, subscription.publicView});
            if (fresh) {
                Result<SharedText> value = impl.CurrentShared(subscription);
                if (!value.Ok()) return Status::Fail(value.error);
                slot->second = std::move(value.value);
            }
            if (!SameText(slot->second, subscription.last)) batch.notices.push_back(Notice{id, slot->second, nullptr});
        }
        impl.DropUnreadableLocked(batch);
        impl.Enqueue(batch, impl.store->LastCommit());
        std::set<std::string> tokens(changes.pushTokens.begin(), changes.pushTokens.end());
        if (changes.everything) {
            for (const auto& [token, id] : impl.byPushToken) tokens.insert(token);
        }
        for (const std::string& token : tokens) {
            if (!impl.byPushToken.contains(token)) continue;
            Transaction transaction(*impl.store);
            if (!transaction.Started().Ok()) return transaction.Started();
            const size_t queued = impl.notices.size();
            Status taken = impl.DeliverPushLocked(token);
            if (taken.Ok()) taken = transaction.Commit();
            if (!taken.Ok()) {
                impl.notices.resize(queued);
                return taken;
            }
        }
        if (changes.accounts || changes.everything) accountsChanged = impl.onAccountsChanged;
    }
    impl.Deliver();
    for (const auto& handler : accountsChanged) {
        if (*handler) (*handler)();
    }
    return Status::Success();
}

}  // namespace

void BackendCore::OnAccountsChangedElsewhere(std::function<void()> handler) {
    Guard lock(*impl);
    impl->onAccountsChanged.push_back(std::make_shared<std::function<void()>>(std::move(handler)));
}

BackendCore::BackendCore(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}
BackendCore::~BackendCore() {
    // The store's reports call into the core: they end before it does.
    impl->store->StopWatching();
}

Result<std::unique_ptr<BackendCore>> BackendCore::Open(CoreOptions options) {
    return Shielded("Open", [&]() -> Result<std::unique_ptr<BackendCore>> {
        using R = Result<std::unique_ptr<BackendCore>>;
        if (Status status = InitSodium(); !status.Ok()) return R::Fail(status.error);
        Result<std::unique_ptr<Store>> store = OpenStore(options.databaseFile, options.postgresUrl);
        if (!store.Ok()) return R::Fail(store.error);
        if (!options.socialVerifier) options.socialVerifier = std::make_shared<DevSocialVerifier>();
        const bool isNew = store.value->IsNew();
        if (isNew && options.seedJson.empty() && options.loadSeed) {
            Result<SeedInput> seed = options.loadSeed();
            if (!seed.Ok()) return R::Fail(seed.error);
            options.seedJson = std::move(seed.value.json);
            options.houseAccountEmail = std::move(seed.value.houseAccountEmail);
        }
        auto impl = std::make_unique<Impl>(std::move(options), std::move(store.value));
        if (isNew) {
            // Schema and seed in one transaction: a failed seed leaves a file that is still new,
            // and a file left empty by a crash is made and seeded whole on its next opening.
            Transaction transaction(*impl->store);
            if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
            if (Status status = impl->store->CreateSchema(); !status.Ok()) return R::Fail(status.error);
            if (Status locked = impl->store->LockTreeForWrite(); !locked.Ok()) return R::Fail(locked.error);
            Batch none;
            if (!impl->options.seedJson.empty()) {
                if (Status status = impl->SeedLocked(impl->options.seedJson, impl->options.houseAccountEmail, none);
                    !status.Ok()) {
                    return R::Fail(status.error);
                }
            }
            if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
        }
        if (Status status = impl->mail.EnsureSchema(); !status.Ok()) return R::Fail(status.error);
        Result<int64_t> version = impl->store->DataVersion();
        if (!version.Ok()) return R::Fail(version.error);
        impl->dataVersion = version.value;
        Impl* opened = impl.get();
        WarningSink warn = opened->options.warn;
        if (!warn) warn = [](const std::string& line) { std::cerr << "mealvillaged: " << line << "\n"; };
        if (Status status = opened->store->WatchChanges(
                [opened](const StoreChanges& changes) { return NoticeStoreChanges(*opened, changes); }, warn);
            !status.Ok()) {
            return R::Fail(status.error);
        }
        return R::Of(std::unique_ptr<BackendCore>(new BackendCore(std::move(impl))));
    });
}

struct PreparedWrite::Data {
    std::string pathText;
    std::vector<std::string> path;
    TreeValue value;
    std::string error;  // what is wrong with the path or the value
};

namespace {

// A friend's raid hit as it will be stored: the raider joins the victim's revenge list and
// the victim's inbox gets the message, returned for the push. `merged` is unchanged, and no
// message returned, when the write changed nothing a hit changes.
Result<std::optional<std::string>> AddRaidNoticeLocked(BackendCore::Impl* impl, const Identity& raider,
                                                       const Json& stored, Json& merged) {
    using R = Result<std::optional<std::string>>;
    const std::optional<RaidHit> hit = RaidHitOf(stored, merged);
    if (!hit) return R::Of(std::nullopt);
    Result<std::optional<Json>> name = impl->tree.Get({"PlayerData", raider.userId, "playerName"});
    if (!name.Ok()) return R::Fail(name.error);
    const std::string raiderName = name.value && name.value->is_string() ? name.value->get<std::string>() : "";
    merged = WithRaidNotice(std::move(merged), raider.userId, raiderName, *hit, impl->Now());
    return R::Of(RaidNoticeText(raiderName, *hit));
}

// The charge an accepted raid hit costs, taken from the raider's own record, which the rules
// have found holding one. Whole counts stay integers, as the game reads them.
Status TakeRaidChargeLocked(BackendCore::Impl& impl, const Identity& raider, Batch& batch) {
    Result<std::optional<Json>> record = impl.tree.Get({"PlayerData", raider.userId});
    if (!record.Ok()) return Status::Fail(record.error);
    Result<double> charges = impl.rules.ChargesOf(raider.userId);
    if (!charges.Ok()) return Status::Fail(charges.error);
    const double left = charges.value - 1;
    if (std::trunc(left) == left && std::abs(left) < 9e15) (*record.value)["charge"] = static_cast<int64_t>(left);
    else (*record.value)["charge"] = left;
    return impl.WriteLocked({"PlayerData", raider.userId}, TreeValue::OfJson(std::move(record.value)), batch);
}

// After the raid's commit: every device of the victim hears of it. Best effort: the inbox
// holds the notice whatever happens here.
void PushRaidNoticeLocked(BackendCore::Impl* impl, const std::string& victimId, const std::string& raiderId,
                          const std::string& text) {
    Result<std::vector<std::string>> tokens = impl->push.TokensOf(victimId);
    if (!tokens.Ok()) return;
    const std::string message = RaidPushMessage(raiderId, text);
    for (const std::string& token : tokens.value) {
        if (impl->push.Queue(token, message, impl->Now()).Ok()) (void)impl->DeliverPushLocked(token);
    }
}

// One write of a group, inside the group's transaction.
struct Applied {
    Status status;       // the write's own refusal
    bool fault = false;  // the status fails the group: the write may have changed the tree
    bool tagFromText = false;
    SharedText tagText;  // the written value as its writer reads it, when tagFromText
    std::string tag;
    std::optional<std::string> raidNotice;  // a raid hit's message, pushed to the victim once durable
    std::vector<std::string> friendsAdded;  // players the writer just befriended, told once durable
};

Applied Refusal(std::string error) {
    Applied applied;
    applied.status = Status::Fail(std::move(error));
    return applied;
}

Applied Fault(std::string error) {
    Applied applied = Refusal(std::move(error));
    applied.fault = true;
    return applied;
}

// A player's write of their own record that may change its friends list.
bool MayChangeFriends(const Identity& who, const std::vector<std::string>& p, const TreeValue& value) {
    if (who.admin || p.size() < 2 || p[0] != "PlayerData" || p[1] != who.userId) return false;
    if (p.size() > 2) return p[2] == "friends";
    const SharedText& text = value.Text();
    return text && text->find("\"friends\"") != std::string::npos;
}

// SetTagged's work on one write, under the lock in an open transaction.
Applied ApplyLocked(BackendCore::Impl& impl, const GroupWrite& write, Batch& batch) {
    const PreparedWrite::Data& data = *write.write.Get();
    const Identity& who = write.who;
    const std::vector<std::string>& p = data.path;
    // A stale write is told so first: judged against a value it never saw, the rules
    // would refuse what the writer's next try, on the current value, may do.
    if (write.ifMatch) {
        // The tag is of the value as this writer reads it (a friend's public part).
        Result<ReadView> readable = impl.rules.CanRead(who, p);
        if (!readable.Ok()) return Refusal(readable.error);
        Result<std::optional<Json>> current = impl.tree.Get(p);
        if (!current.Ok()) return Refusal(current.error);
        const std::optional<Json> seen = Viewed(std::move(current.value), readable.value == ReadView::Public);
        if (ETagOf(Dumped(seen)) != *write.ifMatch) return Refusal(etagMismatch);
    }
    // The raid and answer rules judge the whole record as this write would leave it.
    Result<std::optional<Json>> after = impl.RecordAfter(who, p, data.value);
    if (!after.Ok()) return Refusal(after.error);
    if (Status allowed = impl.rules.CanWrite(who, p, after.value); !allowed.Ok()) return Refusal(allowed.error);
    // A raid changes the public part only: the raider never saw the rest.
    const bool raid = !who.admin && p.size() >= 2 && p[0] == "PlayerData" && p[1] != who.userId;
    std::optional<Json> stored;
    if (raid && after.value) {
        Result<std::optional<Json>> record = impl.tree.Get({p[0], p[1]});
        if (!record.Ok()) return Refusal(record.error);
        stored = std::move(record.value);
    }
    Applied applied;
    // The friends list alone is compared, before and after the write.
    std::vector<std::string> friendsPath;
    std::optional<Json> friendsBefore;
    if (MayChangeFriends(who, p, data.value)) {
        friendsPath = {p[0], p[1], "friends"};
        Result<std::optional<Json>> friends = impl.tree.Get(friendsPath);
        if (!friends.Ok()) return Refusal(friends.error);
        friendsBefore = Json{{"friends", friends.value.value_or(Json())}};
    }
    std::optional<Json> merged;
    if (stored) {
        merged = AccessRules::WithPublicFieldsOf(*stored, *after.value);
        Result<std::optional<std::string>> notice = AddRaidNoticeLocked(&impl, who, *stored, *merged);
        if (!notice.Ok()) return Refusal(notice.error);
        applied.raidNotice = std::move(notice.value);
        if (Status paid = TakeRaidChargeLocked(impl, who, batch); !paid.Ok()) return Fault(paid.error);
    }
    const Status written = merged ? impl.WriteLocked({p[0], p[1]}, TreeValue::OfJson(std::move(merged)), batch)
                                  : impl.WriteLocked(p, data.value, batch);
    if (!written.Ok()) return Fault(written.error);
    if (friendsBefore) {
        Result<std::optional<Json>> friends = impl.tree.Get(friendsPath);
        if (!friends.Ok()) return Fault(friends.error);
        applied.friendsAdded = FriendsAdded(*friendsBefore, Json{{"friends", friends.value.value_or(Json())}}, who.userId);
    }
    if (!write.wantTag) return applied;
    Result<ReadView> readable = impl.rules.CanRead(who, p);
    const bool publicView = readable.Ok() && readable.value == ReadView::Public;
    // Written whole at a record's depth, the value now at the path is the written one; its
    // tag is taken after the lock is let go.
    if (!stored && !publicView && p.size() == 2) {
        applied.tagFromText = true;
        applied.tagText = data.value.Text();
        return applied;
    }
    Result<std::optional<Json>> now = impl.tree.Get(p);
    if (!now.Ok()) return Fault(now.error);
    applied.tag = ETagOf(Dumped(Viewed(std::move(now.value), publicView)));
    return applied;
}

}  // namespace

PreparedWrite BackendCore::PrepareSet(std::string_view pathText, std::string_view json) {
    auto data = std::make_shared<PreparedWrite::Data>();
    try {
        data->pathText = std::string(pathText);
        Result<std::vector<std::string>> path = ParsePath(pathText);
        if (!path.Ok()) {
            data->error = path.error;
            return PreparedWrite(std::move(data));
        }
        data->path = std::move(path.value);
        const size_t depthAvailable = maxPathDepth - data->path.size();
        if (std::optional<CanonicalText> fast = impl->canonical.Make(json, depthAvailable)) {
            if (!fast->empty) data->value = TreeValue::OfText(std::move(fast->text));
            return PreparedWrite(std::move(data));
        }
        // The slow way: what the fast one would not vouch for, and the errors' texts.
        Result<Json> value = ParseValue(json, depthAvailable);
        if (!value.Ok()) data->error = "bad value for " + std::string(pathText) + ": " + value.error;
        else data->value = TreeValue::OfJson(std::move(value.value));
    } catch (const std::exception& error) {
        data->error = std::string("internal error in PrepareSet: ") + error.what();
    } catch (...) {
        data->error = "internal error in PrepareSet";
    }
    return PreparedWrite(std::move(data));
}

namespace {
struct RaidNoticePush {
    std::string victimId;
    std::string raiderId;
    std::string text;
};

struct FriendNotice {
    std::string addedId;
    std::string adderId;
};
}  // namespace

struct CommittedGroup::Data {
    std::vector<Result<std::string>> results;
    std::vector<bool> unflushed;  // written, but not to be acknowledged before the flush
    uint64_t commit = 0;          // the store's commit, when there was one
    std::vector<RaidNoticePush> raidNotices;
    std::vector<FriendNotice> friendNotices;
};

CommittedGroup BackendCore::Impl::CommitGroup(std::vector<GroupWrite>& writes, const char* call) {
    auto group = std::make_shared<CommittedGroup::Data>();
    std::vector<Result<std::string>>& results = group->results;
    results.resize(writes.size());
    group->unflushed.assign(writes.size(), false);
    const auto failAll = [&results](const std::string& error) {
        for (Result<std::string>& result : results) {
            if (result.Ok()) result = Result<std::string>::Fail(error);
        }
    };
    try {
        bool any = false;
        for (size_t i = 0; i < writes.size(); ++i) {
            const std::shared_ptr<PreparedWrite::Data>& data = writes[i].write.Get();
            if (!data) results[i] = Result<std::string>::Fail("a write of a group was not prepared");
            else if (!data->error.empty()) results[i] = Result<std::string>::Fail(data->error);
            else any = true;
        }
        if (!any) return CommittedGroup(std::move(group));
        std::vector<Applied> applied(writes.size());
        {
            Guard lock(*this);
            Transaction transaction(*store, true);
            if (!transaction.Started().Ok()) {
                failAll(transaction.Started().error);
                return CommittedGroup(std::move(group));
            }
            std::vector<std::vector<std::string>> paths;
            for (size_t i = 0; i < writes.size(); ++i) {
                if (!results[i].Ok()) continue;
                const std::vector<std::string>& p = writes[i].write.Get()->path;
                paths.push_back(p);
                // A raid hit also takes a charge from the raider's own record.
                const Identity& who = writes[i].who;
                if (!who.admin && p.size() >= 2 && p[0] == "PlayerData" && p[1] != who.userId && who.SignedIn())
                    paths.push_back({"PlayerData", who.userId});
            }
            if (Status locked = store->LockForWrite(paths); !locked.Ok()) {
                failAll(locked.error);
                return CommittedGroup(std::move(group));
            }
            Batch batch;
            recordTops.emplace();
            struct Forget {
                std::optional<std::set<std::string, std::less<>>>& tops;
                ~Forget() { tops.reset(); }
            } forget{recordTops};
            for (size_t i = 0; i < writes.size(); ++i) {
                if (!results[i].Ok()) continue;
                applied[i] = ApplyLocked(*this, writes[i], batch);
                if (applied[i].fault) {
                    // Rolled back whole: the writes before this one are not stored either.
                    failAll(applied[i].status.error);
                    return CommittedGroup(std::move(group));
                }
                if (!applied[i].status.Ok()) results[i] = Result<std::string>::Fail(applied[i].status.error);
            }
            if (Status status = transaction.Commit(); !status.Ok()) {
                failAll(status.error);
                return CommittedGroup(std::move(group));
            }
            group->commit = store->LastCommit();
            DropUnreadableLocked(batch);
            Enqueue(batch, group->commit);
        }
        for (size_t i = 0; i < writes.size(); ++i) {
            if (!results[i].Ok()) continue;
            group->unflushed[i] = true;
            if (applied[i].raidNotice) {
                const std::vector<std::string>& p = writes[i].write.Get()->path;
                group->raidNotices.push_back(RaidNoticePush{p[1], writes[i].who.userId, std::move(*applied[i].raidNotice)});
            }
            for (std::string& added : applied[i].friendsAdded)
                group->friendNotices.push_back(FriendNotice{std::move(added), writes[i].who.userId});
            if (!applied[i].tagFromText) results[i].value = std::move(applied[i].tag);
            else results[i].value = applied[i].tagText ? ETagOfText(*applied[i].tagText) : ETagOf(std::nullopt);
        }
    } catch (const std::exception& error) {
        failAll(std::string("internal error in ") + call + ": " + error.what());
    } catch (...) {
        failAll(std::string("internal error in ") + call);
    }
    return CommittedGroup(std::move(group));
}

std::vector<Result<std::string>> BackendCore::Impl::FinishGroup(CommittedGroup committed) {
    const std::shared_ptr<CommittedGroup::Data> group = committed.Get();
    if (!group) return {};
    if (group->commit > 0) {
        const Status flushed = DeliverWhenDurable(group->commit);
        if (!flushed.Ok()) {
            for (size_t i = 0; i < group->results.size(); ++i) {
                if (group->unflushed[i]) group->results[i] = Result<std::string>::Fail(flushed.error);
            }
        }
        if (flushed.Ok() && !group->raidNotices.empty()) {
            // In a transaction of its own: the messages taken for the watchers go out with its commit.
            Guard lock(*this);
            Transaction transaction(*store);
            if (transaction.Started().Ok()) {
                const size_t queued = notices.size();
                for (const RaidNoticePush& push : group->raidNotices) {
                    PushRaidNoticeLocked(this, push.victimId, push.raiderId, push.text);
                }
                if (!transaction.Commit().Ok()) notices.resize(queued);
            }
        }
        if (flushed.Ok() && !group->friendNotices.empty()) {
            uint64_t told = 0;
            for (const FriendNotice& notice : group->friendNotices)
                told = std::max(told, TellFriendAdded(notice.addedId, notice.adderId));
            if (told > 0) (void)DeliverWhenDurable(told);
        }
        if (!group->raidNotices.empty() || !group->friendNotices.empty()) Deliver();
    }
    return std::move(group->results);
}

// Best effort, after the adder's write is durable: the added player's inbox gets the message
// in a transaction of its own. A player with no record is not told. Returns the commit that
// holds the message; 0 when there is none.
uint64_t BackendCore::Impl::TellFriendAdded(const std::string& addedId, const std::string& adderId) {
    Guard lock(*this);
    Transaction transaction(*store);
    if (!transaction.Started().Ok()) return 0;
    const std::vector<std::string> record{"PlayerData", addedId};
    if (!store->LockForWrite({record}).Ok()) return 0;
    Result<std::optional<Json>> added = tree.Get(record);
    if (!added.Ok() || !added.value || !added.value->is_object()) return 0;
    Result<std::optional<Json>> name = tree.Get({"PlayerData", adderId, "playerName"});
    if (!name.Ok()) return 0;
    const std::string adderName = name.value && name.value->is_string() ? name.value->get<std::string>() : "";
    const auto menu = added.value->find("menu");
    Json told = WithInboxMessage(menu != added.value->end() ? *menu : Json::object(), FriendNoticeText(adderName));
    Batch batch;
    if (!WriteLocked({"PlayerData", addedId, "menu"}, TreeValue::OfJson(std::move(told)), batch).Ok()) return 0;
    if (!transaction.Commit().Ok()) return 0;
    DropUnreadableLocked(batch);
    Enqueue(batch, store->LastCommit());
    return store->LastCommit();
}

CommittedGroup BackendCore::CommitGroup(std::vector<GroupWrite> writes) {
    return impl->CommitGroup(writes, "CommitGroup");
}

std::vector<Result<std::string>> BackendCore::FinishGroup(CommittedGroup group) {
    try {
        return impl->FinishGroup(std::move(group));
    } catch (...) {
        // Only running out of memory gets here; the group's answers are lost with it.
        return {};
    }
}

std::vector<Result<std::string>> BackendCore::SetGroup(std::vector<GroupWrite> writes) {
    const size_t count = writes.size();
    std::vector<Result<std::string>> results = FinishGroup(impl->CommitGroup(writes, "SetGroup"));
    results.resize(count, Result<std::string>::Fail("internal error in SetGroup"));
    return results;
}

Status BackendCore::Set(const Identity& who, std::string_view pathText, std::string_view json) {
    std::vector<GroupWrite> writes{GroupWrite{who, PrepareSet(pathText, json), std::nullopt, false}};
    std::vector<Result<std::string>> results = FinishGroup(impl->CommitGroup(writes, "Set"));
    return results.empty() ? Status::Fail("internal error in Set") : Status{std::move(results[0].error)};
}

Result<std::string> BackendCore::SetTagged(const Identity& who, std::string_view pathText, std::string_view json,
                                           const std::optional<std::string>& ifMatch) {
    std::vector<GroupWrite> writes{GroupWrite{who, PrepareSet(pathText, json), ifMatch, true}};
    std::vector<Result<std::string>> results = FinishGroup(impl->CommitGroup(writes, "SetTagged"));
    return results.empty() ? Result<std::string>::Fail("internal error in SetTagged") : std::move(results[0]);
}

Result<std::string> BackendCore::Update(const Identity& who, std::string_view pathText, const Change& change) {
    return Shielded("Update", [&]() -> Result<std::string> {
    using R = Result<std::string>;
    Result<std::vector<std::string>> path = ParsePath(pathText);
    if (!path.Ok()) return R::Fail(path.error);
    if (!change) return R::Fail("an update needs a change");
    const std::vector<std::string>& p = path.value;
    std::string written;
    {
        Guard lock(*impl);
        Transaction transaction(*impl->store);
        if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
        if (Status locked = impl->store->LockForWrite({p}); !locked.Ok()) return R::Fail(locked.error);
        Result<ReadView> readable = impl->rules.CanRead(who, p);
        if (!readable.Ok()) return R::Fail(readable.error);
        if (readable.value != ReadView::Whole) return R::Fail("permission denied: an update needs the whole value of " + std::string(pathText));
        Result<std::optional<Json>> current = impl->tree.Get(p);
        if (!current.Ok()) return R::Fail(current.error);
        Result<std::string> next = change(Dumped(current.value));
        if (!next.Ok()) return R::Fail(next.error);
        Result<Json> value = ParseValue(next.value, maxPathDepth - p.size());
        if (!value.Ok()) return R::Fail("bad value for " + std::string(pathText) + ": " + value.error);
        std::optional<Json> pruned = std::move(value.value);
        if (Prune(*pruned)) pruned.reset();
        written = pruned ? pruned->dump() : "null";
        Result<std::optional<Json>> after = impl->RecordAfter(who, p, TreeValue::OfJson(pruned));
        if (!after.Ok()) return R::Fail(after.error);
        if (Status allowed = impl->rules.CanWrite(who, p, after.value); !allowed.Ok()) return R::Fail(allowed.error);
        Batch batch;
        if (Status status = impl->WriteLocked(p, TreeValue::OfJson(std::move(pruned)), batch); !status.Ok()) {
            return R::Fail(status.error);
        }
        if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
        impl->DropUnreadableLocked(batch);
        impl->Enqueue(batch, impl->store->LastCommit());
    }
    impl->Deliver();
    return R::Of(std::move(written));
    });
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
            for (const auto& [id, subscription] : impl->subscriptions) {
                if (!subscription.pushToken.empty()) continue;
                Result<SharedText> value = impl->CurrentShared(subscription);
                if (!value.Ok()) return Status::Fail(value.error);
                if (!SameText(value.value, subscription.last)) batch.notices.push_back(Notice{id, std::move(value.value), nullptr});
            }
            seen = impl->store->LastCommit();
            impl->Enqueue(batch, seen);
        }
        // A failed flush dropped what was queued: the caller must hear of it, not success.
        return impl->DeliverWhenDurable(seen);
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
            Result<SharedText> value = impl->CurrentShared(subscription);
            if (!value.Ok()) return R::Fail(value.error);
            subscription.last = value.value;
            id = impl->AddSubscription(std::move(subscription));
            seen = impl->store->LastCommit();
            impl->notices.push_back(Notice{id, std::move(value.value), nullptr, seen});
        }
        // Its first value was dropped with the failed flush: an id now would wait for ever.
        if (Status durable = impl->DeliverWhenDurable(seen); !durable.Ok()) {
            Unsubscribe(id);
            return R::Fail(durable.error);
        }
        return R::Of(id);
    });
}

void BackendCore::Unsubscribe(SubscriptionId id) {
    try {
        Guard lock(*impl);
        const auto found = impl->subscriptions.find(id);
        if (found == impl->subscriptions.end()) return;
        impl->RemoveSubscription(found);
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

Result<Session> BackendCore::CreateAccount(std::string_view email, std::string_view password) {
    return Shielded("CreateAccount", [&]() -> Result<Session> {
        using R = Result<Session>;
        if (Status status = Accounts::CheckEmail(email); !status.Ok()) return R::Fail(status.error);
        if (Status status = Accounts::CheckPassword(password); !status.Ok()) return R::Fail(status.error);
        const std::string key = Accounts::EmailKey(email);
        const char* const taken = "an account with this e-mail already exists; sign in instead";
        {
            Guard lock(*impl);
            Result<bool> exists = impl->accounts.EmailTaken(key);
            if (!exists.Ok()) return R::Fail(exists.error);
            if (exists.value) return R::Fail(taken);
        }
        // Hashing is slow on purpose; it runs outside the lock.
        Result<std::string> hash = HashPassword(password, impl->options.passwordCost);
        if (!hash.Ok()) return R::Fail(hash.error);
        Guard lock(*impl);
        Transaction transaction(*impl->store);
        if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
        Result<bool> exists = impl->accounts.EmailTaken(key);
        if (!exists.Ok()) return R::Fail(exists.error);
        if (exists.value) return R::Fail(taken);
        const std::string id = RandomUserId();
        if (Status status = impl->accounts.Insert(id, std::string(email), hash.value, "", "", impl->Now());
            !status.Ok()) {
            return R::Fail(status.error);
        }
        R session = impl->accounts.StartSession(id, impl->Now());
        if (!session.Ok()) return session;
        if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
        return session;
    });
}

Result<Session> BackendCore::SignIn(std::string_view email, std::string_view password, std::string_view client,
                                   std::string_view refreshToken) {
    return Shielded("SignIn", [&]() -> Result<Session> {
        using R = Result<Session>;
        // Bounded, so that keys of any length cannot fill the throttle's memory.
        SignInAttempt attempt{Accounts::EmailKey(email).substr(0, 320), std::string(client.substr(0, 320)), ""};
        std::optional<PasswordLogin> login;
        {
            Guard lock(*impl);
            const int64_t now = impl->Now();
            Result<std::optional<PasswordLogin>> found = impl->accounts.LoginFor(attempt.account);
            if (!found.Ok()) return R::Fail(found.error);
            login = std::move(found.value);
            if (login && !refreshToken.empty() && refreshToken.size() <= 1024) {
                Result<std::optional<std::string>> owner = impl->accounts.RefreshOwner(refreshToken, now);
                if (!owner.Ok()) return R::Fail(owner.error);
                if (owner.value == login->userId) attempt.deviceKey = TokenDigest(refreshToken);
            }
            // Refused unchecked: a guess made while waiting tells nothing.
            if (const int64_t wait = impl->signIns.WaitFor(attempt, now); wait > 0) return R::Fail(TooManySignIns(wait));
        }
        // An unknown e-mail costs the same hash check as a known one, so timing tells nothing either.
        const bool verified = password.size() <= 1024 &&
                              (login ? VerifyPassword(login->hash, password)
                                     : (VerifyPassword(impl->DummyHash(), password) && false));
        Guard lock(*impl);
        if (!verified) {
            impl->signIns.Failed(attempt, impl->Now());
            return R::Fail(wrongLogin);
        }
        impl->signIns.Succeeded(attempt, impl->Now());
        Transaction transaction(*impl->store);
        if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
        R session = impl->accounts.StartSession(login->userId, impl->Now());
        if (!session.Ok()) return session;
        if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
        return session;
    });
}

Result<Session> BackendCore::SignInWithProvider(std::string_view provider, std::string_view accessToken) {
    return Shielded("SignInWithProvider", [&]() -> Result<Session> {
        using R = Result<Session>;
        if (provider.empty() || provider.size() > 64) return R::Fail("unknown sign-in provider");
        Result<SocialProfile> profile = impl->options.socialVerifier->Verify(provider, accessToken);
        if (!profile.Ok()) return R::Fail(profile.error);
        const std::string providerName(provider);
        Guard lock(*impl);
        Transaction transaction(*impl->store);
        if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
        Result<std::optional<std::string>> linked = impl->accounts.LinkedAccount(providerName, profile.value.subject);
        if (!linked.Ok()) return R::Fail(linked.error);
        std::string id;
        if (linked.value) {
            id = *linked.value;
        } else {
            std::string email = profile.value.email;
            if (!Accounts::CheckEmail(email).Ok()) email.clear();
            if (!email.empty()) {
                Result<bool> taken = impl->accounts.EmailTaken(Accounts::EmailKey(email));
                if (!taken.Ok()) return R::Fail(taken.error);
                // Linking by e-mail alone would let a network's unverified address take over an account.
                if (taken.value) {
                    return R::Fail("an account with this e-mail exists already; sign in with e-mail and password");
                }
            }
            id = RandomUserId();
            if (Status status = impl->accounts.Insert(id, email, std::nullopt, profile.value.displayName,
                                                      profile.value.photoUrl, impl->Now());
                !status.Ok()) {
                return R::Fail(status.error);
            }
            if (Status status = impl->accounts.Link(providerName, profile.value.subject, id); !status.Ok()) {
                return R::Fail(status.error);
            }
        }
        R session = impl->accounts.StartSession(id, impl->Now());
        if (!session.Ok()) return session;
        if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
        return session;
    });
}

Status BackendCore::SignOut(std::string_view idToken) {
    return Shielded("SignOut", [&]() -> Status {
        Guard lock(*impl);
        return impl->accounts.EndSession(idToken);
    });
}

Result<Session> BackendCore::Refresh(std::string_view refreshToken) {
    return Shielded("Refresh", [&]() -> Result<Session> {
        using R = Result<Session>;
        Guard lock(*impl);
        Transaction transaction(*impl->store);
        if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
        R session = impl->accounts.Refresh(refreshToken, impl->Now());
        if (!session.Ok()) return session;
        if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
        return session;
    });
}

Result<Identity> BackendCore::Authenticate(std::string_view idToken) {
    return Shielded("Authenticate", [&]() -> Result<Identity> {
        Guard lock(*impl);
        return impl->accounts.Authenticate(idToken, impl->Now());
    });
}

std::vector<Result<Identity>> BackendCore::AuthenticateAll(const std::vector<std::string>& idTokens) {
    std::vector<Result<Identity>> identities(idTokens.size());
    Guard lock(*impl);
    const int64_t now = impl->Now();
    // One transaction for all the lookups instead of one each; should it not start, each
    // lookup runs on its own.
    ReadTransaction reading(*impl->store);
    for (size_t i = 0; i < idTokens.size(); ++i) {
        identities[i] = Shielded("Authenticate", [&]() -> Result<Identity> {
            return impl->accounts.Authenticate(idTokens[i], now);
        });
    }
    return identities;
}

Result<std::optional<int64_t>> BackendCore::SessionExpires(std::string_view idToken) {
    Guard lock(*impl);
    return impl->accounts.SessionExpires(idToken);
}

Result<UserInfo> BackendCore::AccountOf(const Identity& who) {
    if (who.userId.empty()) return Result<UserInfo>::Fail("permission denied: sign in to read your account");
    Guard lock(*impl);
    return impl->accounts.User(who.userId);
}

Result<UserInfo> BackendCore::AttachEmail(const Identity& who, std::string_view currentPassword, std::string_view email,
                                         std::string_view password) {
    return Shielded("AttachEmail", [&]() -> Result<UserInfo> {
        using R = Result<UserInfo>;
        if (who.userId.empty()) return R::Fail("permission denied: sign in to change your account");
        if (Status status = Accounts::CheckEmail(email); !status.Ok()) return R::Fail(status.error);
        if (Status status = Accounts::CheckPassword(password); !status.Ok()) return R::Fail(status.error);
        SignInAttempt attempt;
        std::optional<std::string> hash;
        {
            Guard lock(*impl);
            Result<UserInfo> user = impl->accounts.User(who.userId);
            if (!user.Ok()) return R::Fail(user.error);
            // The caller is signed in: a device of the account's own, which others' failures do not hold up.
            attempt = SignInAttempt{Accounts::EmailKey(user.value.email).substr(0, 320), "", "signed in " + who.userId};
            if (const int64_t wait = impl->signIns.WaitFor(attempt, impl->Now()); wait > 0) {
                return R::Fail(TooManySignIns(wait));
            }
            Result<std::optional<std::string>> stored = impl->accounts.PasswordHashOf(who.userId);
            if (!stored.Ok()) return R::Fail(stored.error);
            if (!stored.value) return R::Fail("this account signs in through a social network and has no password to change");
            hash = std::move(stored.value);
            Result<std::optional<std::string>> owner = impl->accounts.IdForEmail(Accounts::EmailKey(email));
            if (!owner.Ok()) return R::Fail(owner.error);
            if (owner.value && *owner.value != who.userId) return R::Fail(emailTaken);
        }
        // Both hash checks are slow on purpose; they run outside the lock.
        if (currentPassword.size() > 1024 || !VerifyPassword(*hash, currentPassword)) {
            Guard lock(*impl);
            impl->signIns.Failed(attempt, impl->Now());
            return R::Fail(wrongLogin);
        }
        Result<std::string> newHash = HashPassword(password, impl->options.passwordCost);
        if (!newHash.Ok()) return R::Fail(newHash.error);
        Guard lock(*impl);
        impl->signIns.Succeeded(attempt, impl->Now());
        Transaction transaction(*impl->store);
        if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
        Result<std::optional<std::string>> owner = impl->accounts.IdForEmail(Accounts::EmailKey(email));
        if (!owner.Ok()) return R::Fail(owner.error);
        if (owner.value && *owner.value != who.userId) return R::Fail(emailTaken);
        if (Status status = impl->accounts.ChangeLogin(who.userId, std::string(email), newHash.value); !status.Ok()) {
            return R::Fail(status.error);
        }
        if (Status status = impl->mail.ForgetVerified(who.userId); !status.Ok()) return R::Fail(status.error);
        R user = impl->accounts.User(who.userId);
        if (!user.Ok()) return user;
        if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
        return user;
    });
}

Result<std::vector<UserInfo>> BackendCore::ListAccounts(const Identity& who) {
    return Shielded("ListAccounts", [&]() -> Result<std::vector<UserInfo>> {
        if (!who.admin) return Result<std::vector<UserInfo>>::Fail("permission denied: only the admin lists accounts");
        Guard lock(*impl);
        return impl->accounts.List();
    });
}

Status BackendCore::SetRole(const Identity& who, std::string_view userId, std::string_view role) {
    return Shielded("SetRole", [&]() -> Status {
        if (!who.admin) return Status::Fail("permission denied: only the admin sets roles");
        if (role != "player" && role != "reviewer" && role != "admin") {
            return Status::Fail("role must be player, reviewer or admin");
        }
        Guard lock(*impl);
        Result<UserInfo> user = impl->accounts.User(std::string(userId));
        if (!user.Ok()) return Status::Fail(user.error);
        return impl->accounts.SetRole(std::string(userId), std::string(role));
    });
}

SocialVerifier& BackendCore::Social() { return *impl->options.socialVerifier; }

Result<std::string> BackendCore::Upload(const Identity& who, std::string_view objectName, std::string_view bytes) {
    return Shielded("Upload", [&]() -> Result<std::string> {
        using R = Result<std::string>;
        if (!who.SignedIn()) return R::Fail("permission denied: sign in to upload");
        if (!who.admin && !objectName.starts_with(who.userId)) {
            return R::Fail("permission denied: object names start with your user id");
        }
        Guard lock(*impl);
        return impl->files.Put(std::string(objectName), bytes, who.userId, impl->Now());
    });
}

Result<std::string> BackendCore::DownloadAddress(const Identity& who, std::string_view objectName) {
    return Shielded("DownloadAddress", [&]() -> Result<std::string> {
        using R = Result<std::string>;
        if (!who.SignedIn()) return R::Fail("permission denied: sign in to ask for a download address");
        if (!who.admin && !who.reviewer && !objectName.starts_with(who.userId)) {
            return R::Fail("permission denied: not your object");
        }
        Guard lock(*impl);
        return impl->files.Address(std::string(objectName));
    });
}

Result<std::string> BackendCore::Download(std::string_view objectName, std::string_view token) {
    return Shielded("Download", [&]() -> Result<std::string> {
        Guard lock(*impl);
        return impl->files.Read(std::string(objectName), token);
    });
}

Status BackendCore::LogEvent(const Identity& who, std::string_view name, double value, std::string_view paramsJson) {
    return Shielded("LogEvent", [&]() -> Status {
        if (!who.SignedIn()) return Status::Fail("permission denied: sign in to send analytics events");
        Guard lock(*impl);
        return impl->events.Append(std::string(name), value, std::string(paramsJson), impl->Now(), who.userId);
    });
}

Result<std::vector<Event>> BackendCore::Events(const Identity& who, const std::optional<std::string>& name) {
    return Shielded("Events", [&]() -> Result<std::vector<Event>> {
        using R = Result<std::vector<Event>>;
        if (!who.admin && !who.reviewer) return R::Fail("permission denied: only the admin reads events");
        Guard lock(*impl);
        R list = impl->events.List(name);
        // A reviewer sees the events of their own account (their replies' turnaround) only.
        if (list.Ok() && !who.admin) {
            std::erase_if(list.value, [&](const Event& event) { return event.userId != who.userId; });
        }
        return list;
    });
}

Result<std::string> BackendCore::RegisterInstallation(const Identity& who, std::string_view installationId) {
    return Shielded("RegisterInstallation", [&]() -> Result<std::string> {
        if (who.userId.empty()) {
            return Result<std::string>::Fail(
                "permission denied: push registrations belong to an account; sign in first");
        }
        Guard lock(*impl);
        return impl->push.Register(std::string(installationId), who.userId, impl->Now());
    });
}

Status BackendCore::QueuePushMessage(const Identity& who, std::string_view token, std::string_view messageJson) {
    return Shielded("QueuePushMessage", [&]() -> Status {
        if (!who.admin) return Status::Fail("permission denied: only the admin sends push messages");
        Result<Json> message = ParseValue(messageJson, maxPathDepth);
        if (!message.Ok() || !message.value.is_object()) return Status::Fail("a push message must be a JSON object");
        {
            Guard lock(*impl);
            Transaction transaction(*impl->store);
            if (!transaction.Started().Ok()) return transaction.Started();
            if (Status status = impl->push.Queue(std::string(token), message.value.dump(), impl->Now()); !status.Ok()) {
                return status;
            }
            const size_t queued = impl->notices.size();
            if (Status status = impl->DeliverPushLocked(std::string(token)); !status.Ok()) {
                impl->notices.resize(queued);
                return status;
            }
            if (Status status = transaction.Commit(); !status.Ok()) {
                impl->notices.resize(queued);
                return status;
            }
        }
        impl->Deliver();
        return Status::Success();
    });
}

Result<size_t> BackendCore::QueuePushToAccount(const Identity& who, std::string_view userId,
                                              std::string_view messageJson) {
    return Shielded("QueuePushToAccount", [&]() -> Result<size_t> {
        using R = Result<size_t>;
        if (!who.admin) return R::Fail("permission denied: only the admin sends push messages");
        Result<Json> message = ParseValue(messageJson, maxPathDepth);
        if (!message.Ok() || !message.value.is_object()) return R::Fail("a push message must be a JSON object");
        const std::string text = message.value.dump();
        size_t sent = 0;
        {
            Guard lock(*impl);
            Transaction transaction(*impl->store);
            if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
            Result<std::vector<std::string>> tokens = impl->push.TokensOf(std::string(userId));
            if (!tokens.Ok()) return R::Fail(tokens.error);
            const size_t queued = impl->notices.size();
            for (const std::string& token : tokens.value) {
                Status status = impl->push.Queue(token, text, impl->Now());
                if (status.Ok()) status = impl->DeliverPushLocked(token);
                if (!status.Ok()) {
                    impl->notices.resize(queued);
                    return R::Fail(status.error);
                }
            }
            if (Status status = transaction.Commit(); !status.Ok()) {
                impl->notices.resize(queued);
                return R::Fail(status.error);
            }
            sent = tokens.value.size();
        }
        impl->Deliver();
        return R::Of(sent);
    });
}

Result<SubscriptionId> BackendCore::WatchPush(const Identity& who, std::string_view token, ValueCallback callback) {
    return Shielded("WatchPush", [&]() -> Result<SubscriptionId> {
        using R = Result<SubscriptionId>;
        if (token.empty() || !callback) return R::Fail("watching push messages needs a token and a callback");
        SubscriptionId id = 0;
        {
            Guard lock(*impl);
            // Unknown and foreign tokens get the same answer, so tokens cannot be probed.
            Result<std::optional<std::string>> owner = impl->push.Owner(std::string(token));
            if (!owner.Ok()) return R::Fail(owner.error);
            if (who.userId.empty() || owner.value != who.userId) {
                return R::Fail("permission denied: only the account that registered a push token watches it");
            }
            Subscription subscription;
            subscription.pushToken = std::string(token);
            subscription.callback = std::make_shared<SharedValueCallback>(
                [callback = std::move(callback)](const SharedJson& json) {
                    callback(json ? std::optional<std::string>(*json) : std::nullopt);
                });
            id = impl->AddSubscription(std::move(subscription));
            Transaction transaction(*impl->store);
            if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
            const size_t queued = impl->notices.size();
            if (Status status = impl->DeliverPushLocked(std::string(token)); !status.Ok()) {
                impl->notices.resize(queued);
                return R::Fail(status.error);
            }
            if (Status status = transaction.Commit(); !status.Ok()) {
                impl->notices.resize(queued);
                return R::Fail(status.error);
            }
        }
        impl->Deliver();
        return R::Of(id);
    });
}

Status BackendCore::Seed(const Identity& who, std::string_view seedJson, std::string_view houseAccountEmail) {
    return Shielded("Seed", [&]() -> Status {
        if (!who.admin) return Status::Fail("permission denied: only the admin seeds the database");
        {
            Guard lock(*impl);
            Transaction transaction(*impl->store);
            if (!transaction.Started().Ok()) return transaction.Started();
            if (Status locked = impl->store->LockTreeForWrite(); !locked.Ok()) return locked;
            Batch batch;
            if (Status status = impl->SeedLocked(seedJson, houseAccountEmail, batch); !status.Ok()) return status;
            if (Status status = transaction.Commit(); !status.Ok()) return status;
            impl->DropUnreadableLocked(batch);
            impl->Enqueue(batch, impl->store->LastCommit());
        }
        impl->Deliver();
        return Status::Success();
    });
}

Result<UserInfo> BackendCore::SendEmailVerification(const Identity& who, std::string_view link) {
    using R = Result<UserInfo>;
    if (who.userId.empty()) return R::Fail("permission denied: sign in to verify an e-mail address");
    Guard lock(*impl);
    Result<UserInfo> user = impl->accounts.User(who.userId);
    if (!user.Ok()) return user;
    if (user.value.email.empty()) return R::Fail("the account has no e-mail address to verify");
    Transaction transaction(*impl->store);
    if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
    constexpr int64_t codeSeconds = 3 * 24 * 3600;
    Result<std::string> code = impl->mail.NewVerificationCode(who.userId, impl->Now(), codeSeconds);
    if (!code.Ok()) return R::Fail(code.error);
    Mail mail;
    mail.to = user.value.email;
    mail.subject = "Verify your e-mail for Meal Village";
    mail.body = "Follow this link to verify your e-mail address:\n" + std::string(link) + code.value +
                "\nIf you did not ask for this, ignore this mail.\n";
    mail.time = impl->Now();
    if (Status status = impl->mail.Send(mail); !status.Ok()) return R::Fail(status.error);
    if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
    return user;
}

Result<UserInfo> BackendCore::ConfirmEmail(std::string_view code) {
    using R = Result<UserInfo>;
    if (code.empty() || code.size() > 256) return R::Fail("the verification code is unknown, used or expired");
    Guard lock(*impl);
    Transaction transaction(*impl->store);
    if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
    Result<std::optional<std::string>> account = impl->mail.UseVerificationCode(std::string(code), impl->Now());
    if (!account.Ok()) return R::Fail(account.error);
    if (!account.value) return R::Fail("the verification code is unknown, used or expired");
    Result<UserInfo> user = impl->accounts.User(*account.value);
    if (!user.Ok()) return user;
    if (Status status = impl->mail.MarkVerified(*account.value, impl->Now()); !status.Ok()) return R::Fail(status.error);
    if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
    return user;
}

Result<bool> BackendCore::EmailVerified(const Identity& who) {
    if (who.userId.empty()) return Result<bool>::Of(false);
    Guard lock(*impl);
    return impl->mail.Verified(who.userId);
}

Result<std::vector<Mail>> BackendCore::Outbox(const Identity& who) {
    if (!who.admin) return Result<std::vector<Mail>>::Fail("permission denied: only the admin reads the outbox");
    Guard lock(*impl);
    return impl->mail.Outbox();
}

Result<std::string> ReadSeedFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Result<std::string>::Fail("cannot read the seed file " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return Result<std::string>::Fail("cannot read the seed file " + file.string());
    return Result<std::string>::Of(text.str());
}

}  // namespace Core
