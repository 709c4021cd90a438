#include "core/BackendCore.h"

#include <chrono>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "core/AccessRules.h"
#include "core/DbPath.h"
#include "core/ETag.h"
#include "core/FileStore.h"
#include "core/JsonTree.h"
#include "core/JsonValue.h"
#include "core/PushRegistry.h"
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
    std::shared_ptr<ValueCallback> callback;
    Identity who;                                // judged again after writes when onReadLost is set
    std::shared_ptr<std::function<void()>> onReadLost;
    std::optional<std::string> last;  // the value last notified (path subscriptions)
};

struct Notice {
    SubscriptionId id;
    std::optional<std::string> value;
    std::shared_ptr<std::function<void()>> readLost;  // set: call this instead of a value callback
};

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
    SignInThrottle accountThrottle{ThrottleLimits{5, 60, 15 * 60, 100000}};
    SignInThrottle clientThrottle{ThrottleLimits{10, 300, 15 * 60, 100000}};

    std::mutex mutex;
    std::map<SubscriptionId, Subscription> subscriptions;
    std::multimap<std::string, SubscriptionId> byPath;
    std::multimap<std::string, SubscriptionId> byPushToken;
    std::deque<Notice> notices;
    bool delivering = false;
    SubscriptionId nextId = 1;
    int64_t dataVersion = 0;  // SQLite's data_version at the last look for other writers
    std::vector<std::shared_ptr<std::function<void()>>> onAccountsChanged;  // guarded by mutex

    std::once_flag dummyOnce;
    std::string dummyHash;

    Impl(CoreOptions givenOptions, std::unique_ptr<Store> givenStore)
        : options(std::move(givenOptions)),
          store(std::move(givenStore)),
          tree(*store),
          rules(tree),
          accounts(*store, options.sessionSeconds, options.refreshSeconds),
          files(*store, options.bucketFolder, options.downloadAddressBase),
          events(*store),
          push(*store),
          mail(*store) {}

    int64_t Now() const { return options.now ? options.now() : SystemNow(); }

    // Subscriptions whose value a write at `path` can change: at it, above it or below it.
    std::vector<SubscriptionId> Affected(const std::vector<std::string>& path) const {
        std::vector<SubscriptionId> ids;
        for (size_t depth = 1; depth <= path.size(); ++depth) {
            const auto [first, last] = byPath.equal_range(JoinPath(path, depth));
            for (auto it = first; it != last; ++it) ids.push_back(it->second);
        }
        const std::string key = JoinPath(path, path.size());
        for (auto it = byPath.lower_bound(key + "/"); it != byPath.end() && it->first < key + "0"; ++it) {
            ids.push_back(it->second);
        }
        return ids;
    }

    // What a subscription delivers now, as its subscriber may see it.
    Result<std::optional<std::string>> Current(const Subscription& subscription) {
        Result<std::optional<Json>> value = tree.Get(subscription.path);
        if (!value.Ok()) return Result<std::optional<std::string>>::Fail(value.error);
        return Result<std::optional<std::string>>::Of(Dumped(Viewed(std::move(value.value), subscription.publicView)));
    }

    // Caller holds the lock and an open transaction.
    Status WriteLocked(const std::vector<std::string>& path, std::optional<Json> value, std::vector<Notice>& out) {
        const std::vector<SubscriptionId> ids = Affected(path);
        std::vector<std::optional<std::string>> before;
        before.reserve(ids.size());
        for (SubscriptionId id : ids) {
            Result<std::optional<std::string>> old = Current(subscriptions.at(id));
            if (!old.Ok()) return Status::Fail(old.error);
            before.push_back(std::move(old.value));
        }
        if (Status status = tree.Set(path, std::move(value)); !status.Ok()) return status;
        for (size_t i = 0; i < ids.size(); ++i) {
            Result<std::optional<std::string>> now = Current(subscriptions.at(ids[i]));
            if (!now.Ok()) return Status::Fail(now.error);
            std::optional<std::string> after = std::move(now.value);
            if (after != before[i]) out.push_back(Notice{ids[i], std::move(after), nullptr});
        }
        return Status::Success();
    }

    // Ends the watched subscriptions whose caller may no longer read their path, after a
    // committed write; their values from this batch are not delivered.
    void DropUnreadableLocked(std::vector<Notice>& batch) {
        for (auto it = subscriptions.begin(); it != subscriptions.end();) {
            const SubscriptionId id = it->first;
            Subscription& subscription = it->second;
            if (!subscription.onReadLost || rules.CanRead(subscription.who, subscription.path).Ok()) {
                ++it;
                continue;
            }
            const auto [first, last] = byPath.equal_range(subscription.key);
            for (auto entry = first; entry != last; ++entry) {
                if (entry->second == id) {
                    byPath.erase(entry);
                    break;
                }
            }
            std::erase_if(batch, [id](const Notice& notice) { return notice.id == id; });
            batch.push_back(Notice{id, std::nullopt, subscription.onReadLost});
            it = subscriptions.erase(it);
        }
    }

    void Enqueue(std::vector<Notice>& batch) {
        for (Notice& notice : batch) {
            if (const auto found = subscriptions.find(notice.id); found != subscriptions.end()) found->second.last = notice.value;
            notices.push_back(std::move(notice));
        }
        batch.clear();
    }

    // The whole record at path[0]/path[1] as a write would leave it, for the rules that judge
    // a write to someone else's record by its outcome (a raid, a reviewer's answer). None where
    // no such rule applies, or where the write removes the record.
    Result<std::optional<Json>> RecordAfter(const Identity& who, const std::vector<std::string>& p,
                                            const std::optional<Json>& pruned) {
        using R = Result<std::optional<Json>>;
        const bool judged = p.size() >= 2 && p[1] != who.userId &&
                            (p[0] == "PlayerData" || (p[0] == "PlayerQuestData" && who.reviewer));
        if (who.admin || !judged) return R::Of(std::nullopt);
        if (p.size() == 2) return R::Of(pruned);
        Result<std::optional<Json>> record = tree.Get({p[0], p[1]});
        if (!record.Ok()) return R::Fail(record.error);
        Json whole = record.value ? std::move(*record.value) : Json();
        Place(whole, p, 2, pruned);
        if (whole.is_null() || (whole.is_structured() && whole.empty())) return R::Of(std::nullopt);
        return R::Of(std::optional<Json>(std::move(whole)));
    }

    // Runs queued notifications outside the lock, one thread at a time, in queue order.
    void Deliver() {
        std::unique_lock lock(mutex);
        if (delivering) return;
        delivering = true;
        while (!notices.empty()) {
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
            std::shared_ptr<ValueCallback> callback = found->second.callback;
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

    SubscriptionId AddSubscription(Subscription subscription) {
        const SubscriptionId id = nextId++;
        if (subscription.pushToken.empty()) byPath.emplace(subscription.key, id);
        else byPushToken.emplace(subscription.pushToken, id);
        subscriptions.emplace(id, std::move(subscription));
        return id;
    }

    // Hands the token's waiting messages to its first watcher.
    Status DeliverPushLocked(const std::string& token) {
        const auto watcher = byPushToken.find(token);
        if (watcher == byPushToken.end()) return Status::Success();
        Result<std::vector<std::string>> messages = push.Take(token);
        if (!messages.Ok()) return Status::Fail(messages.error);
        for (std::string& message : messages.value) {
            notices.push_back(Notice{watcher->second, std::move(message), nullptr});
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

    Status SeedLocked(std::string_view seedJson, std::string_view houseEmail, std::vector<Notice>& out) {
        Result<Json> seed = ParseValue(seedJson, maxPathDepth);
        if (!seed.Ok()) return Status::Fail("bad seed: " + seed.error);
        if (!seed.value.is_object()) return Status::Fail("bad seed: expected an object");
        if (const auto database = seed.value.find("database"); database != seed.value.end()) {
            if (!database->is_object()) return Status::Fail("bad seed: \"database\" must be an object");
            for (const auto& [top, value] : database->items()) {
                if (Status status = WriteLocked({top}, value, out); !status.Ok()) return status;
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
            if (Status status = WriteLocked({top, id}, std::move(value), out); !status.Ok()) return status;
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
    std::lock_guard<std::mutex> lock;
};

Guard::~Guard() { impl.store->ResetAll(); }

// Brings this core's subscribers what other writers changed: the values a write of those rows
// can reach, read again and sent where they differ from the last one sent; push messages
// queued elsewhere for tokens watched here.
Status NoticeStoreChanges(BackendCore::Impl& impl, const StoreChanges& changes) {
    std::vector<std::shared_ptr<std::function<void()>>> accountsChanged;
    {
        Guard lock(impl);
        std::set<SubscriptionId> ids;
        if (changes.everything) {
            for (const auto& [id, subscription] : impl.subscriptions) {
                if (subscription.pushToken.empty()) ids.insert(id);
            }
        } else {
            for (const std::string& key : changes.nodes) {
                const size_t slash = key.find('/');
                std::vector<std::string> path{key.substr(0, slash)};
                if (slash != std::string::npos) path.push_back(key.substr(slash + 1));
                for (SubscriptionId id : impl.Affected(path)) ids.insert(id);
            }
        }
        std::vector<Notice> batch;
        for (SubscriptionId id : ids) {
            const Subscription& subscription = impl.subscriptions.at(id);
            Result<std::optional<std::string>> value = impl.Current(subscription);
            if (!value.Ok()) return Status::Fail(value.error);
            if (value.value != subscription.last) batch.push_back(Notice{id, std::move(value.value), nullptr});
        }
        if (!ids.empty()) impl.DropUnreadableLocked(batch);
        impl.Enqueue(batch);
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
            std::vector<Notice> none;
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
        if (Status status = opened->store->WatchChanges(
                [opened](const StoreChanges& changes) { return NoticeStoreChanges(*opened, changes); });
            !status.Ok()) {
            return R::Fail(status.error);
        }
        return R::Of(std::unique_ptr<BackendCore>(new BackendCore(std::move(impl))));
    });
}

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

// Set's work, with an optional precondition on the value's ETag and the written value's ETag out.
Status SetValue(BackendCore::Impl* impl, const Identity& who, std::string_view pathText, std::string_view json,
                const std::optional<std::string>& ifMatch, std::string* tag) {
    Result<std::vector<std::string>> path = ParsePath(pathText);
    if (!path.Ok()) return Status::Fail(path.error);
    Result<Json> value = ParseValue(json, maxPathDepth - path.value.size());
    if (!value.Ok()) return Status::Fail("bad value for " + std::string(pathText) + ": " + value.error);
    std::optional<Json> pruned = std::move(value.value);
    if (Prune(*pruned)) pruned.reset();
    {
        Guard lock(*impl);
        Transaction transaction(*impl->store);
        if (!transaction.Started().Ok()) return transaction.Started();
        // The raid and answer rules judge the whole record as this write would leave it.
        const std::vector<std::string>& p = path.value;
        if (Status locked = impl->store->LockForWrite({p}); !locked.Ok()) return locked;
        // A stale write is told so first: judged against a value it never saw, the rules
        // would refuse what the writer's next try, on the current value, may do.
        if (ifMatch) {
            // The tag is of the value as this writer reads it (a friend's public part).
            Result<ReadView> readable = impl->rules.CanRead(who, p);
            if (!readable.Ok()) return Status::Fail(readable.error);
            Result<std::optional<Json>> current = impl->tree.Get(p);
            if (!current.Ok()) return Status::Fail(current.error);
            const std::optional<Json> seen = Viewed(std::move(current.value), readable.value == ReadView::Public);
            if (ETagOf(Dumped(seen)) != *ifMatch) return Status::Fail(etagMismatch);
        }
        Result<std::optional<Json>> after = impl->RecordAfter(who, p, pruned);
        if (!after.Ok()) return Status::Fail(after.error);
        if (Status allowed = impl->rules.CanWrite(who, p, after.value); !allowed.Ok()) return allowed;
        std::vector<Notice> batch;
        // A raid changes the public part only: the raider never saw the rest.
        const bool raid = !who.admin && p.size() >= 2 && p[0] == "PlayerData" && p[1] != who.userId;
        std::optional<Json> stored;
        if (raid && after.value) {
            Result<std::optional<Json>> record = impl->tree.Get({p[0], p[1]});
            if (!record.Ok()) return Status::Fail(record.error);
            stored = std::move(record.value);
        }
        std::optional<std::string> raidNotice;
        std::optional<Json> merged;
        if (stored) {
            merged = AccessRules::WithPublicFieldsOf(*stored, *after.value);
            Result<std::optional<std::string>> notice = AddRaidNoticeLocked(impl, who, *stored, *merged);
            if (!notice.Ok()) return Status::Fail(notice.error);
            raidNotice = std::move(notice.value);
        }
        const Status written = merged ? impl->WriteLocked({p[0], p[1]}, std::move(merged), batch)
                                      : impl->WriteLocked(p, std::move(pruned), batch);
        if (!written.Ok()) return written;
        if (tag) {
            Result<std::optional<Json>> written = impl->tree.Get(p);
            if (!written.Ok()) return Status::Fail(written.error);
            Result<ReadView> readable = impl->rules.CanRead(who, p);
            const bool publicView = readable.Ok() && readable.value == ReadView::Public;
            *tag = ETagOf(Dumped(Viewed(std::move(written.value), publicView)));
        }
        if (Status status = transaction.Commit(); !status.Ok()) return status;
        impl->DropUnreadableLocked(batch);
        impl->Enqueue(batch);
        if (raidNotice) PushRaidNoticeLocked(impl, p[1], who.userId, *raidNotice);
    }
    impl->Deliver();
    return Status::Success();
}

}  // namespace

Status BackendCore::Set(const Identity& who, std::string_view pathText, std::string_view json) {
    return Shielded("Set", [&]() -> Status { return SetValue(impl.get(), who, pathText, json, std::nullopt, nullptr); });
}

Result<std::string> BackendCore::SetTagged(const Identity& who, std::string_view pathText, std::string_view json,
                                           const std::optional<std::string>& ifMatch) {
    return Shielded("SetTagged", [&]() -> Result<std::string> {
        std::string tag;
        if (Status status = SetValue(impl.get(), who, pathText, json, ifMatch, &tag); !status.Ok()) {
            return Result<std::string>::Fail(status.error);
        }
        return Result<std::string>::Of(std::move(tag));
    });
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
        Result<std::optional<Json>> after = impl->RecordAfter(who, p, pruned);
        if (!after.Ok()) return R::Fail(after.error);
        if (Status allowed = impl->rules.CanWrite(who, p, after.value); !allowed.Ok()) return R::Fail(allowed.error);
        std::vector<Notice> batch;
        if (Status status = impl->WriteLocked(p, std::move(pruned), batch); !status.Ok()) return R::Fail(status.error);
        if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
        impl->DropUnreadableLocked(batch);
        impl->Enqueue(batch);
    }
    impl->Deliver();
    return R::Of(std::move(written));
    });
}

Status BackendCore::NoticeOtherWriters() {
    return Shielded("NoticeOtherWriters", [&]() -> Status {
        {
            Guard lock(*impl);
            Result<int64_t> version = impl->store->DataVersion();
            if (!version.Ok()) return Status::Fail(version.error);
            if (version.value == impl->dataVersion) return Status::Success();
            impl->dataVersion = version.value;
            std::vector<Notice> batch;
            for (const auto& [id, subscription] : impl->subscriptions) {
                if (!subscription.pushToken.empty()) continue;
                Result<std::optional<std::string>> value = impl->Current(subscription);
                if (!value.Ok()) return Status::Fail(value.error);
                if (value.value != subscription.last) batch.push_back(Notice{id, std::move(value.value), nullptr});
            }
            impl->Enqueue(batch);
        }
        impl->Deliver();
        return Status::Success();
    });
}

Result<std::optional<std::string>> BackendCore::Get(const Identity& who, std::string_view pathText) {
    return Shielded("Get", [&]() -> Result<std::optional<std::string>> {
        using R = Result<std::optional<std::string>>;
        Result<std::vector<std::string>> path = ParsePath(pathText);
        if (!path.Ok()) return R::Fail(path.error);
        Guard lock(*impl);
        Result<ReadView> view = impl->rules.CanRead(who, path.value);
        if (!view.Ok()) return R::Fail(view.error);
        Result<std::optional<Json>> value = impl->tree.Get(path.value);
        if (!value.Ok()) return R::Fail(value.error);
        return R::Of(Dumped(Viewed(std::move(value.value), view.value == ReadView::Public)));
    });
}

Result<SubscriptionId> BackendCore::Subscribe(const Identity& who, std::string_view pathText, ValueCallback callback) {
    return SubscribeWhileReadable(who, pathText, std::move(callback), {});
}

Result<SubscriptionId> BackendCore::SubscribeWhileReadable(const Identity& who, std::string_view pathText,
                                                           ValueCallback callback, std::function<void()> onReadLost) {
    return Shielded("Subscribe", [&]() -> Result<SubscriptionId> {
        using R = Result<SubscriptionId>;
        Result<std::vector<std::string>> path = ParsePath(pathText);
        if (!path.Ok()) return R::Fail(path.error);
        if (!callback) return R::Fail("a subscription needs a callback");
        SubscriptionId id = 0;
        {
            Guard lock(*impl);
            Result<ReadView> view = impl->rules.CanRead(who, path.value);
            if (!view.Ok()) return R::Fail(view.error);
            Subscription subscription;
            subscription.key = JoinPath(path.value, path.value.size());
            subscription.path = std::move(path.value);
            subscription.publicView = view.value == ReadView::Public;
            subscription.callback = std::make_shared<ValueCallback>(std::move(callback));
            if (onReadLost) {
                subscription.who = who;
                subscription.onReadLost = std::make_shared<std::function<void()>>(std::move(onReadLost));
            }
            Result<std::optional<std::string>> value = impl->Current(subscription);
            if (!value.Ok()) return R::Fail(value.error);
            subscription.last = value.value;
            id = impl->AddSubscription(std::move(subscription));
            impl->notices.push_back(Notice{id, std::move(value.value), nullptr});
        }
        impl->Deliver();
        return R::Of(id);
    });
}

void BackendCore::Unsubscribe(SubscriptionId id) {
    try {
        Guard lock(*impl);
        const auto found = impl->subscriptions.find(id);
        if (found == impl->subscriptions.end()) return;
        auto& index = found->second.pushToken.empty() ? impl->byPath : impl->byPushToken;
        const std::string& key = found->second.pushToken.empty() ? found->second.key : found->second.pushToken;
        const auto [first, last] = index.equal_range(key);
        for (auto it = first; it != last; ++it) {
            if (it->second == id) {
                index.erase(it);
                break;
            }
        }
        impl->subscriptions.erase(found);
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
        Guard lock(*impl);
        if (Status allowed = impl->rules.CanQuery(who, path.value, std::string(field)); !allowed.Ok()) {
            return R::Fail(allowed.error);
        }
        return impl->tree.ChildKeysWhere(path.value, std::string(field), std::string(value));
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

Result<Session> BackendCore::SignIn(std::string_view email, std::string_view password, std::string_view client) {
    return Shielded("SignIn", [&]() -> Result<Session> {
        using R = Result<Session>;
        // Bounded, so that keys of any length cannot fill the throttle's memory.
        const std::string account = Accounts::EmailKey(email).substr(0, 320);
        const std::string from(client.substr(0, 320));
        std::optional<PasswordLogin> login;
        {
            Guard lock(*impl);
            const int64_t now = impl->Now();
            int64_t wait = impl->accountThrottle.WaitFor(account, now);
            if (!from.empty()) wait = std::max(wait, impl->clientThrottle.WaitFor(from, now));
            // Refused unchecked: a guess made while waiting tells nothing.
            if (wait > 0) return R::Fail(TooManySignIns(wait));
            Result<std::optional<PasswordLogin>> found = impl->accounts.LoginFor(account);
            if (!found.Ok()) return R::Fail(found.error);
            login = std::move(found.value);
        }
        // An unknown e-mail costs the same hash check as a known one, so timing tells nothing either.
        const bool verified = password.size() <= 1024 &&
                              (login ? VerifyPassword(login->hash, password)
                                     : (VerifyPassword(impl->DummyHash(), password) && false));
        Guard lock(*impl);
        if (!verified) {
            impl->accountThrottle.Failed(account, impl->Now());
            if (!from.empty()) impl->clientThrottle.Failed(from, impl->Now());
            return R::Fail(wrongLogin);
        }
        // The client's failures stay: signing in to an account of one's own between guesses at
        // others must not wipe them.
        impl->accountThrottle.Succeeded(account);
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
        std::string throttleKey;
        std::optional<std::string> hash;
        {
            Guard lock(*impl);
            Result<UserInfo> user = impl->accounts.User(who.userId);
            if (!user.Ok()) return R::Fail(user.error);
            throttleKey = Accounts::EmailKey(user.value.email).substr(0, 320);
            if (const int64_t wait = impl->accountThrottle.WaitFor(throttleKey, impl->Now()); wait > 0) {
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
            impl->accountThrottle.Failed(throttleKey, impl->Now());
            return R::Fail(wrongLogin);
        }
        Result<std::string> newHash = HashPassword(password, impl->options.passwordCost);
        if (!newHash.Ok()) return R::Fail(newHash.error);
        Guard lock(*impl);
        impl->accountThrottle.Succeeded(throttleKey);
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
        if (!who.admin) return Result<std::vector<Event>>::Fail("permission denied: only the admin reads events");
        Guard lock(*impl);
        return impl->events.List(name);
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
            subscription.callback = std::make_shared<ValueCallback>(std::move(callback));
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
            std::vector<Notice> batch;
            if (Status status = impl->SeedLocked(seedJson, houseAccountEmail, batch); !status.Ok()) return status;
            if (Status status = transaction.Commit(); !status.Ok()) return status;
            impl->DropUnreadableLocked(batch);
            impl->Enqueue(batch);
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
