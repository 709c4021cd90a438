#include "core/Notifier.h"

#include <algorithm>

namespace Core {

bool SameText(const SharedText& a, const SharedText& b) {
    if (!a || !b) return !a && !b;
    return a == b || *a == *b;
}

SharedText Shared(std::optional<std::string> text) {
    return text ? std::make_shared<const std::string>(std::move(*text)) : nullptr;
}

std::optional<std::string> Dumped(const std::optional<Json>& value) {
    return value ? std::optional<std::string>(value->dump(-1, ' ', false, Json::error_handler_t::replace))
                 : std::nullopt;
}

std::optional<Json> Viewed(std::optional<Json> value, bool publicView) {
    if (value && publicView) value = AccessRules::PublicView(*value);
    return value;
}

namespace {

void EraseEntry(std::multimap<std::string, SubscriptionId>& index, const std::string& key, SubscriptionId id) {
    const auto [first, last] = index.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (it->second == id) {
            index.erase(it);
            return;
        }
    }
}

}  // namespace

Notifier::Notifier(std::mutex& mutex, Store& store, JsonTree& tree, AccessRules& rules, PushRegistry& push)
    : mutex(mutex), store(store), tree(tree), rules(rules), push(push) {}

void Notifier::Affected(const std::multimap<std::string, SubscriptionId>& index, const std::vector<std::string>& path,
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

Result<SharedText> Notifier::ValueFor(const Subscription& subscription) {
    Result<std::optional<Json>> value = tree.Get(subscription.path);
    if (!value.Ok()) return Result<SharedText>::Fail(value.error);
    return Result<SharedText>::Of(Shared(Dumped(Viewed(std::move(value.value), subscription.publicView))));
}

SubscriptionId Notifier::Add(Subscription subscription) {
    const SubscriptionId id = nextId++;
    if (subscription.pushToken.empty())
        byPath.emplace(subscription.key, id);
    else
        byPushToken.emplace(subscription.pushToken, id);
    if (!subscription.readRightKey.empty()) byReadRight.emplace(subscription.readRightKey, id);
    subscriptions.emplace(id, std::move(subscription));
    return id;
}

void Notifier::Remove(SubscriptionId id) {
    const auto found = subscriptions.find(id);
    if (found == subscriptions.end()) return;
    const Subscription& subscription = found->second;
    if (subscription.pushToken.empty())
        EraseEntry(byPath, subscription.key, id);
    else
        EraseEntry(byPushToken, subscription.pushToken, id);
    if (!subscription.readRightKey.empty()) EraseEntry(byReadRight, subscription.readRightKey, id);
    subscriptions.erase(found);
}

void Notifier::DropUnreadable(Batch& batch) {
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
        Remove(id);
    }
}

void Notifier::Enqueue(Batch& batch, uint64_t commit) {
    for (Notice& notice : batch.notices) {
        if (const auto found = subscriptions.find(notice.id); found != subscriptions.end()) {
            found->second.last = notice.value;
            ++found->second.notified;
        }
        notice.commit = commit;
        notices.push_back(std::move(notice));
    }
    batch.notices.clear();
}

void Notifier::EnqueueFirst(SubscriptionId id, SharedText value, uint64_t commit) {
    if (const auto found = subscriptions.find(id); found != subscriptions.end()) {
        found->second.readAlone = ++found->second.notified;
    }
    notices.push_back(Notice{id, std::move(value), nullptr, commit});
}

Status Notifier::TakePushLocked(const std::string& token) {
    const auto watcher = byPushToken.find(token);
    if (watcher == byPushToken.end()) return Status::Success();
    Result<std::vector<std::string>> messages = push.Take(token);
    if (!messages.Ok()) return Status::Fail(messages.error);
    for (std::string& message : messages.value) {
        notices.push_back(Notice{watcher->second, Shared(std::move(message)), nullptr, store.LastCommit() + 1});
    }
    return Status::Success();
}

Status Notifier::DeliverWhenDurable(uint64_t commit) {
    Status flushed = store.MakeDurable(commit);
    if (!flushed.Ok()) {
        // The store has failed: what it kept is unknown, so nothing more is told.
        std::lock_guard lock(mutex);
        std::erase_if(notices, [this](const Notice& notice) { return notice.commit > store.Durable(); });
        return flushed;
    }
    DeliverOrLeave();
    return flushed;
}

void Notifier::LetGo(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    if (deliverLater.load()) Deliver();
}

void Notifier::DeliverHeld(std::unique_lock<std::mutex>& lock) {
    if (delivering) {
        deliverLater.store(true);  // the thread at it makes another pass, ours included
        lock.unlock();
        return;
    }
    DeliverRuns(lock);
}

void Notifier::Deliver() {
    std::unique_lock lock(mutex);
    DeliverPasses(lock);
}

void Notifier::DeliverOrLeave() {
    deliverLater.store(true);  // before trying, so a holder letting go meanwhile sees it
    std::unique_lock lock(mutex, std::try_to_lock);
    if (lock.owns_lock()) DeliverPasses(lock);
}

// Passes over the queue until no thread asks for another; the lock is held on entry.
// Only one thread delivers at a time: one that finds another at it leaves, and the one at
// it makes the pass asked for meanwhile.
void Notifier::DeliverPasses(std::unique_lock<std::mutex>& lock) {
    while (!delivering) {
        deliverLater.store(false);
        DeliverPass(lock);
        lock.unlock();
        if (!deliverLater.load()) return;
        lock.lock();
    }
}

void Notifier::DeliverPass(std::unique_lock<std::mutex>& lock) {
    delivering = true;
    while (!notices.empty() && notices.front().commit <= store.Durable()) {
        Notice notice = std::move(notices.front());
        notices.pop_front();
        if (notice.readLost) {
            lock.unlock();
            try {
                (*notice.readLost)();
            } catch (...) {}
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

// As DeliverPasses, but takes every due notice at once and lets go of the lock once for
// them all; they still go out one at a time, in queue order, as only this thread delivers
// meanwhile. It leaves once nothing is due, however many asks came (under load every commit
// makes one: they must not keep this thread from its own work); what is queued later, or
// becomes due later, is asked for later.
void Notifier::DeliverRuns(std::unique_lock<std::mutex>& lock) {
    struct Due {
        std::shared_ptr<SharedValueCallback> callback;
        SharedText value;
        std::shared_ptr<std::function<void()>> readLost;
    };
    std::vector<Due> due;
    delivering = true;
    while (true) {
        deliverLater.store(false);  // an ask from here on may be for what this run does not see
        due.clear();
        while (!notices.empty() && notices.front().commit <= store.Durable()) {
            Notice notice = std::move(notices.front());
            notices.pop_front();
            if (notice.readLost) {
                due.push_back(Due{nullptr, nullptr, std::move(notice.readLost)});
            } else if (const auto found = subscriptions.find(notice.id); found != subscriptions.end()) {
                due.push_back(Due{found->second.callback, std::move(notice.value), nullptr});
            }
        }
        if (due.empty()) {
            delivering = false;
            lock.unlock();
            return;
        }
        lock.unlock();
        for (const Due& one : due) {
            try {
                if (one.readLost)
                    (*one.readLost)();
                else
                    (*one.callback)(one.value);
            } catch (...) {
                // A throwing callback must not stop the others; the contract forbids it anyway.
            }
        }
        // A thread that asked meanwhile found this one at it and left: another run for it, and
        // only then a wait for the lock. One that asks after the flag is down delivers itself,
        // or the lock's holder does when it lets go (LetGo).
        delivering = false;
        if (!deliverLater.load()) return;
        lock.lock();
        if (delivering) {  // another thread took over in between, asks included
            lock.unlock();
            return;
        }
        delivering = true;
    }
}

}  // namespace Core
