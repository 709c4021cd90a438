#pragma once
// Internal to the core: the state its parts share, and the lock.
//
// The parts, one file each:
//   BackendCore.cpp      opening (schema, seed, the watch on other writers) and seeding
//   Notifier.cpp         subscriptions and the delivery protocol (its contract is in Notifier.h)
//   CoreReads.cpp        reads, subscribing, and what other writers changed
//   CoreWrites.cpp       the write path: single writes, group commits, the raid's write, updates
//   CoreAccounts.cpp     accounts, sessions and e-mail verification
//   CoreServices.cpp     the file bucket, analytics events and push messages
//
// Every call of the core takes the lock with a Guard for the time it touches the store or
// the notifier's state, and gives it back before running callbacks or slow work (password
// hashing, waiting for the disk). No exception leaves a call: Shielded turns one into an
// error value naming the call.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/AccessRules.h"
#include "core/Accounts.h"
#include "core/BackendCore.h"
#include "core/EventLog.h"
#include "core/FileStore.h"
#include "core/FriendNotice.h"
#include "core/JsonText.h"
#include "core/JsonTree.h"
#include "core/Mailbox.h"
#include "core/Notifier.h"
#include "core/PushRegistry.h"
#include "core/SignInThrottle.h"
#include "core/Store.h"
#include "core/UploadStore.h"

namespace Core {

// Callers get an error value, never an exception, whatever goes wrong inside.
template <class Body>
auto Shielded(const char* call, Body&& body) noexcept -> decltype(body()) {
    using R = decltype(body());
    try {
        return body();
    } catch (const std::exception& error) {
        return R::Fail(std::string("internal error in ") + call + ": " + error.what());
    } catch (...) { return R::Fail(std::string("internal error in ") + call); }
}

struct BackendCore::Impl {
    CoreOptions options;
    std::unique_ptr<Store> store;
    JsonTree tree;
    AccessRules rules;
    Accounts accounts;
    FileStore files;
    UploadStore uploads;
    EventLog events;
    PushRegistry push;
    Mailbox mail;
    SignInGuard signIns;

    // The change feed's own connection for its reads (PostgreSQL), used on the feed's thread
    // only, so that they wait neither for the lock nor for the writes on the core's connection.
    std::unique_ptr<Store> feedStore;
    std::unique_ptr<JsonTree> feedTree;

    std::mutex mutex;
    // Held by the change feed's pass while it waits for `mutex`, and passed through by every
    // other Guard before it takes `mutex`: the group commit, taking the lock again at once
    // group after group, would otherwise keep other servers' changes waiting for seconds.
    std::mutex feedFirst;
    // `mutex` for the change feed's pass, ahead of those that come after it asks.
    std::unique_lock<std::mutex> LockForFeed() {
        std::lock_guard first(feedFirst);
        return std::unique_lock(mutex);
    }
    // `mutex`, after any change feed pass that waits for it.
    std::unique_lock<std::mutex> LockAfterFeed() {
        { std::lock_guard first(feedFirst); }
        return std::unique_lock(mutex);
    }
    Notifier notifier;  // guarded by mutex
    // During a group's transaction: tops known to hold records (no leaf), so each write of a
    // record need not look again.
    std::optional<std::set<std::string, std::less<>>> recordTops;
    int64_t dataVersion = 0;  // SQLite's data_version at the last look for other writers
    CompactJsonWriter compactJson;
    FriendListsSeen friendListsSeen;                                        // guarded by mutex
    std::vector<std::shared_ptr<std::function<void()>>> onAccountsChanged;  // guarded by mutex

    std::once_flag dummyOnce;
    std::string dummyHash;

    Impl(CoreOptions givenOptions, std::unique_ptr<Store> givenStore);
    int64_t Now() const;

    // ---- the write path (CoreWrites.cpp) ----
    // Caller holds the lock and an open transaction: writes the value and adds to `out` the
    // notices of the subscribers who see it change. `rowBefore`: the record's row text
    // (RowText) the caller has just read in this transaction, so it is not read again.
    Status WriteLocked(const std::vector<std::string>& path, const TreeValue& value, Batch& out,
                       const std::optional<std::string>* rowBefore = nullptr);
    // The whole record at path[0]/path[1] as a write would leave it, for the rules that judge
    // a write to someone else's record by its outcome (a raid, a reviewer's answer). None where
    // no such rule applies, or where the write removes the record.
    Result<std::optional<Json>> RecordAfter(const Identity& who, const std::vector<std::string>& path,
                                            const TreeValue& value);
    // SetGroup's two steps (see CommitGroup); `call` names the one asked, in an internal error.
    // `allOrNothing`: one write's refusal refuses the group (SetAtomic).
    CommittedGroup CommitGroup(std::vector<GroupWrite>& writes, const char* call, bool allOrNothing = false);
    std::vector<Result<std::string>> FinishGroup(CommittedGroup committed);
    uint64_t TellFriendAdded(const std::string& addedId, const std::string& adderId);

    // ---- other writers (CoreReads.cpp) ----
    // Brings this core's subscribers what other writers changed.
    Status NoticeStoreChanges(const StoreChanges& changes);
    // The part of it for written rows, the values read on the feed's connection.
    Status NoticeNodesApart(const std::vector<std::string>& nodes);
    Status NoticeLocked(const StoreChanges& changes);
    // The part of it whose values came with the change (CoreFeed.cpp); takes their keys out
    // of `unread`, leaving those of the rows to read now instead.
    Status NoticeWrittenValues(const std::vector<NodeWrite>& written, std::vector<std::string>& unread);

    // ---- accounts (CoreAccounts.cpp) ----
    // The hash an unknown e-mail's sign-in is checked against, so that it costs as much.
    const std::string& DummyHash();

    // ---- seeding (BackendCore.cpp) ----
    Status SeedLocked(std::string_view seedJson, std::string_view houseEmail, Batch& out);
};

// The core's lock. On leaving, every statement is finished so no read outlives the request,
// and the notices asked for while it was held are delivered (Notifier::LetGo).
struct Guard {
    explicit Guard(BackendCore::Impl& impl) : Guard(impl, impl.LockAfterFeed()) {}
    // With the lock taken already (the change feed's, BackendCore::Impl::LockForFeed).
    Guard(BackendCore::Impl& impl, std::unique_lock<std::mutex> taken) : impl(impl), lock(std::move(taken)) {}
    ~Guard() {
        impl.store->ResetAll();
        impl.notifier.LetGo(lock);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    BackendCore::Impl& impl;
    std::unique_lock<std::mutex> lock;
};

}  // namespace Core
