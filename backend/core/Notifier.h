#pragma once
// Internal to the core: who is told what, and when.
//
// Subscriptions: a path subscription delivers the value at its path as its subscriber may
// read it (a friend's record: the public part), first the value now, then one per change;
// a push watcher delivers the messages queued for its token. A watched subscription (one
// with onReadLost) is judged again after every write of the data its read right hangs on,
// and ends with onReadLost instead of further values once its caller may no longer read.
//
// Whoever changes the tree works out, under the core's lock and in its transaction, which
// subscribers see a new value (a Batch), and enqueues the batch once the transaction has
// committed, stamped with the store's commit number. The queue is one: notices go out in
// commit order, and a notice goes out only once its commit is on disk (DeliverWhenDurable
// flushes; a failed flush drops what it would have vouched for, so nobody hears of a value
// that may be lost).
//
// Delivery runs the callbacks outside the lock, so that they may call back into the core,
// and one thread at a time, so that they run in queue order. Any thread may ask for a
// delivery; it is made by whoever can take the lock:
//  - a thread that holds the lock anyway (a request) delivers when it lets go (LetGo, which
//    the core's Guard calls): the flag deliverLater says notices may be due;
//  - a thread that must not wait for the lock (the one flushing a group while the next group
//    commits under the lock) sets the flag and delivers only if the lock is free at once
//    (DeliverOrLeave); else the holder sees the flag when it lets go. The flag is set before
//    the try, so a holder letting go in between still sees it;
//  - the thread delivering (delivering set) makes another pass for every ask that came in
//    during its pass, so a thread that finds it at work leaves and nothing waits unsent.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/AccessRules.h"
#include "core/BackendCore.h"
#include "core/JsonTree.h"
#include "core/JsonValue.h"
#include "core/PushRegistry.h"
#include "core/Store.h"
#include "core/TreeValue.h"

namespace Core {

struct Subscription {
    std::vector<std::string> path;
    std::string key;
    std::string pushToken;    // set for push watchers
    bool publicView = false;  // a friend's record: only its public part is delivered
    std::shared_ptr<SharedValueCallback> callback;
    Identity who;  // judged again after writes when onReadLost is set
    std::shared_ptr<std::function<void()>> onReadLost;
    std::string readRightKey;  // where the read right hangs on data (see AccessRules::ReadRightDependsOn)
    SharedText last;           // the value last notified (path subscriptions)
    uint64_t notified = 0;     // counts the values enqueued for it, its first included
    uint64_t feedSeen = 0;     // `notified` after the change feed last handed it a value
    // `notified` when its last value was read on its own (its first, or read after a version
    // the feed brought without its text), at a moment the feed's versions do not place; 0: none.
    uint64_t readAlone = 0;
    uint64_t readBefore = 0;  // with readAlone: a row version the read certainly preceded; 0: none known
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

bool SameText(const SharedText& a, const SharedText& b);
SharedText Shared(std::optional<std::string> text);

// Text refused on the way in can still sit in a database written by an earlier version;
// it is shown replaced rather than failing every read of its parents.
std::optional<std::string> Dumped(const std::optional<Json>& value);
// The value as its reader sees it: a friend's record shows its public part only.
std::optional<Json> Viewed(std::optional<Json> value, bool publicView);

class Notifier {
public:
    // `mutex` is the core's lock; the notifier's state is guarded by it.
    Notifier(std::mutex& mutex, Store& store, JsonTree& tree, AccessRules& rules, PushRegistry& push);

    // ---- the caller holds the lock ----
    // Entries of `index` that a write at `path` touches: at it, above it or below it.
    static void Affected(const std::multimap<std::string, SubscriptionId>& index, const std::vector<std::string>& path,
                         std::vector<SubscriptionId>& ids);
    // What a subscription delivers now, as its subscriber may see it.
    Result<SharedText> ValueFor(const Subscription& subscription);
    SubscriptionId Add(Subscription subscription);
    void Remove(SubscriptionId id);
    // Ends the watched subscriptions whose caller may no longer read their path, after a
    // committed write; their values from this batch are not delivered. Only those whose read
    // right hangs on a path the batch wrote are judged again.
    void DropUnreadable(Batch& batch);
    // `commit`: the store's commit that made the batch's values.
    void Enqueue(Batch& batch, uint64_t commit);
    // A new subscription's first value.
    void EnqueueFirst(SubscriptionId id, SharedText value, uint64_t commit);
    // Hands the token's waiting messages to its first watcher, inside the transaction now
    // open, which commits next and in full. Unqueue(count) takes them back should it not.
    Status TakePushLocked(const std::string& token);
    size_t Queued() const { return notices.size(); }
    void Unqueue(size_t keep) { notices.resize(keep); }

    std::map<SubscriptionId, Subscription> subscriptions;
    std::multimap<std::string, SubscriptionId> byPath;
    std::multimap<std::string, SubscriptionId> byPushToken;
    // Watched subscriptions whose read right hangs on stored data, by that data's path.
    std::multimap<std::string, SubscriptionId> byReadRight;

    // ---- the caller does not hold the lock ----
    // Runs queued notifications outside the lock, one thread at a time, in queue order.
    void Deliver();
    // Deliver, from a thread that must not wait for the lock (see the top).
    void DeliverOrLeave();
    // A notice tells of a value only once the value is on disk; flushes if needed and
    // delivers. Returns how the flush went.
    Status DeliverWhenDurable(uint64_t commit);
    // The lock's holder lets go of it, and delivers what was asked for meanwhile.
    void LetGo(std::unique_lock<std::mutex>& lock);
    // Delivers with the lock already held, saving a wait for it (see DeliverRuns); returns
    // with the lock let go.
    void DeliverHeld(std::unique_lock<std::mutex>& lock);

private:
    void DeliverPasses(std::unique_lock<std::mutex>& lock);
    void DeliverPass(std::unique_lock<std::mutex>& lock);
    void DeliverRuns(std::unique_lock<std::mutex>& lock);

    std::mutex& mutex;
    Store& store;
    JsonTree& tree;
    AccessRules& rules;
    PushRegistry& push;
    std::deque<Notice> notices;
    SubscriptionId nextId = 1;
    std::atomic<bool> delivering{false};    // set and tested under the lock; DeliverRuns lets it down without
    std::atomic<bool> deliverLater{false};  // notices may be due: the lock's holder delivers them
};

}  // namespace Core
