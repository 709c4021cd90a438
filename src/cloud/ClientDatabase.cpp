/*
 * Lets a write show to local subscribers before the backend has answered it. A write joins a
 * per-path list, is announced through the completion queue and goes to the backend; the answer
 * takes it off the list, or sets it aside as refused until its account signs in. Writes and
 * backend notifications both end in Refresh, which delivers a value only when it differs from the
 * last one delivered. Everything sits in one State that call-backs hold weakly, so an answer
 * arriving after the object is gone does nothing.
 */
#include "cloud/ClientDatabase.h"

#include <deque>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/EmptyValues.h"
#include "engine/CompletionQueue.h"
#include "engine/Log.h"

namespace Cloud {
namespace {

// Plain (sorted) objects: the backend may return keys in another order than written.
using Json = nlohmann::json;
using Value = std::optional<Json>;  // none: the path holds nothing

// The outer optional is empty when the text is not JSON, the inner one when the path holds
// nothing. Missing text and text that prunes to nothing, such as {"a":null}, give an empty inner
// value; {"a":1,"b":null} gives {"a":1}. Parsing is told not to throw, so bad text comes back as a
// discarded value.
std::optional<Value> Parse(const std::optional<std::string>& text) {
    if (!text) return Value();
    Json json = Json::parse(*text, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    if (Common::DropEmptyValues(json)) return Value();
    return Value(std::move(json));
}

std::optional<std::string> Text(const Value& value) {
    if (!value) return std::nullopt;
    return value->dump();
}

// Shared by the list, the backend's call-back and the copies made while looping, so it can outlive
// its place in the list. Start can undo `ended`, but never `removed`.
struct Subscription {
    ClientDatabase::SubscriptionId id = 0;
    std::string path;
    ClientDatabase::OnValue onValue;
    std::string madeFor;                               // the account signed in when it was (last) made; empty: nobody
    std::optional<Backend::SubscriptionId> backendId;  // while the backend holds it
    std::optional<Value> server;                       // unset until the backend's first notification
    std::optional<Value> delivered;                    // unset until the first delivery
    bool ended = false;
    bool removed = false;  // unsubscribed: never made again
};

struct PendingWrite {
    uint64_t id;
    Value value;
    // The caller's own text, which is what the backend is sent; `value` is its pruned form, used
    // only for showing.
    std::string json;
    std::string madeFor;
    Backend::Done<BackendStatus> done;
};

}  // namespace

struct ClientDatabase::State {
    Backend& backend;
    Engine::CompletionQueue& queue;
    Engine::Log& log;
    std::multimap<std::string, std::shared_ptr<Subscription>> subscriptions;
    std::map<std::string, std::deque<PendingWrite>> pending;
    // By path: the newest write there, refused, waiting for its account to sign in again.
    std::map<std::string, PendingWrite> refused;
    uint64_t nextWrite = 1;
    ClientDatabase::SubscriptionId nextSubscription = 1;

    std::weak_ptr<State> self;

    State(Backend& backend, Engine::CompletionQueue& queue, Engine::Log& log)
        : backend(backend), queue(queue), log(log) {}

    // What the path shows: the newest unconfirmed write of the subscription's account,
    // otherwise the backend's value (a record written whole by its owner is not what a
    // friend may read).
    std::optional<Value> Visible(const Subscription& subscription) const {
        // With 7 and then 8 waiting, the path shows 8, also after 7 is confirmed.
        const auto writes = pending.find(subscription.path);
        if (writes != pending.end() && !writes->second.empty() && writes->second.back().madeFor == subscription.madeFor)
            return writes->second.back().value;
        return subscription.server;
    }

    // Traced with 5 delivered and 7 written here: the posted refresh delivers 7; the backend's
    // echo sets `server` to 7, equal to the last delivery, so nothing is sent. If 9 from another
    // device arrives while the write waits, 7 stays on show and the confirmation delivers 9.
    void Refresh(Subscription& subscription) {
        if (subscription.ended) return;
        std::optional<Value> visible = Visible(subscription);
        if (!visible) return;
        if (subscription.delivered && *subscription.delivered == *visible) return;
        // Recorded before the handler runs, so a refresh set off by the handler does not deliver
        // the same value again.
        subscription.delivered = visible;
        if (subscription.onValue) subscription.onValue(ValueResult{"", Text(*visible)});
    }

    void RefreshPath(const std::string& path) {
        // Handlers may subscribe or write: work on a copy of the list.
        std::vector<std::shared_ptr<Subscription>> affected;
        const auto [first, last] = subscriptions.equal_range(path);
        for (auto it = first; it != last; ++it) affected.push_back(it->second);
        for (const auto& subscription : affected) Refresh(*subscription);
    }

    std::string SignedInAccount() const {
        const std::optional<BackendUser> user = backend.CurrentUser();
        return user ? user->id : std::string();
    }

    void Write(const std::string& path, PendingWrite write) {
        const uint64_t id = write.id;
        const std::string json = write.json;
        // A newer write replaces a refused one; otherwise the next sign-in would put the old value
        // back over it.
        refused.erase(path);
        pending[path].push_back(std::move(write));
        std::weak_ptr<State> weak = self;
        queue.Post([weak, path] {
            if (auto alive = weak.lock()) alive->RefreshPath(path);
        });
        backend.Set(path, json, [weak, path, id](const BackendStatus& status) {
            if (auto alive = weak.lock()) alive->Confirm(path, id, status);
        });
    }

    void Confirm(const std::string& path, uint64_t id, const BackendStatus& status) {
        auto& writes = pending[path];
        std::optional<PendingWrite> confirmed;
        for (auto it = writes.begin(); it != writes.end(); ++it) {
            if (it->id != id) continue;
            confirmed = std::move(*it);
            writes.erase(it);
            break;
        }
        // True when no other write waits here. Only then is a refusal kept: with a newer write
        // waiting, making the old one again could undo it.
        const bool newest = writes.empty();
        if (newest) pending.erase(path);
        if (!confirmed) return;
        // Only the first answer is reported: a write made again later is the cache's own.
        const Backend::Done<BackendStatus> done = std::move(confirmed->done);
        confirmed->done = nullptr;
        if (!status.Ok()) {
            log.Error("write to " + path + " refused: " + status.error);
            // What the game wrote stays in its cache, and is kept to be made again.
            if (newest) refused[path] = std::move(*confirmed);
        } else {
            RefreshPath(path);
        }
        if (done) done(status);
    }

    void Start(const std::shared_ptr<Subscription>& subscription) {
        // A handler can unsubscribe while SignedIn or Notify still holds this pointer.
        if (subscription->removed) return;
        subscription->ended = false;
        // `delivered` is not reset with it, so a subscription made again stays silent if the
        // backend still shows the value its handler last got.
        subscription->server.reset();
        subscription->madeFor = SignedInAccount();
        std::weak_ptr<State> weak = self;
        subscription->backendId =
            backend.Subscribe(subscription->path, [weak, subscription](const ValueResult& result) {
                if (auto alive = weak.lock()) alive->Notify(subscription, result);
            });
    }

    void Unsubscribe(ClientDatabase::SubscriptionId id) {
        for (auto it = subscriptions.begin(); it != subscriptions.end(); ++it) {
            const std::shared_ptr<Subscription> subscription = it->second;
            if (subscription->id != id) continue;
            subscriptions.erase(it);
            // Read before `ended` is set: a refused subscription is already over on the backend
            // and is not ended there a second time.
            const bool held = !subscription->ended && subscription->backendId;
            subscription->ended = true;
            subscription->removed = true;
            subscription->onValue = nullptr;
            if (held) backend.Unsubscribe(*subscription->backendId);
            subscription->backendId.reset();
            return;
        }
    }

    void SignedIn(const std::string& userId) {
        // Both lists are collected before anything is made again, since Start clears `ended` and
        // Write erases from `refused`.
        std::vector<std::shared_ptr<Subscription>> waiting;
        for (const auto& [path, subscription] : subscriptions)
            if (subscription->ended) waiting.push_back(subscription);
        for (const auto& subscription : waiting) {
            log.Info("subscribing to " + subscription->path + " again now that an account has signed in");
            Start(subscription);
        }
        std::vector<std::pair<std::string, PendingWrite>> again;
        for (auto it = refused.begin(); it != refused.end();) {
            if (it->second.madeFor == userId) {
                again.emplace_back(it->first, std::move(it->second));
                it = refused.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& [path, write] : again) {
            log.Info("writing " + path + " again now that its account has signed in");
            // `done` was cleared when the refusal was handled, so the caller does not hear of this
            // second attempt.
            write.id = nextWrite++;
            Write(path, std::move(write));
        }
    }

    void Notify(const std::shared_ptr<Subscription>& subscription, const ValueResult& result) {
        if (subscription->ended) return;
        if (!result.Ok()) {
            subscription->ended = true;
            subscription->backendId.reset();  // a refusal ends it on the backend too
            // The handler may unsubscribe, or cause a sign-in that has already started this again,
            // so `ended` is looked at once more afterwards.
            if (subscription->onValue) subscription->onValue(result);
            // Made for an account that has gone since: made again for the one signed in now.
            if (subscription->ended && subscription->madeFor != SignedInAccount()) Start(subscription);
            return;
        }
        std::optional<Value> value = Parse(result.json);
        if (!value) {
            log.Error("the backend sent a value for " + subscription->path + " that is not JSON; it is ignored");
            return;
        }
        subscription->server = std::move(*value);
        Refresh(*subscription);
    }
};

ClientDatabase::ClientDatabase(Backend& backend, Engine::CompletionQueue& queue, Engine::Log& log)
    : state(std::make_shared<State>(backend, queue, log)) {
    state->self = state;
}

ClientDatabase::~ClientDatabase() = default;

std::optional<std::string> ClientDatabase::PruneJson(const std::string& json) {
    std::optional<Value> value = Parse(json);
    if (!value) return std::nullopt;
    return Text(*value);
}

void ClientDatabase::Set(const std::string& path, const std::string& json, Backend::Done<BackendStatus> done) {
    // A value that prunes to nothing, such as null, is still written: subscribers then see the
    // path as absent.
    std::optional<Value> value = Parse(json);
    if (!value) {
        state->log.Error("write to " + path + " not made: the value is not JSON");
        if (done) done(BackendStatus{"the value is not JSON"});
        return;
    }
    // The account is fixed when the write is made, not when the answer comes; it decides which
    // subscriptions see the value and whose sign-in repeats it.
    state->Write(path,
                 PendingWrite{state->nextWrite++, std::move(*value), json, state->SignedInAccount(), std::move(done)});
}

ClientDatabase::SubscriptionId ClientDatabase::Subscribe(const std::string& path, OnValue onValue) {
    auto subscription = std::make_shared<Subscription>();
    subscription->id = state->nextSubscription++;
    subscription->path = path;
    subscription->onValue = std::move(onValue);
    state->subscriptions.emplace(path, subscription);
    state->Start(subscription);
    return subscription->id;
}

void ClientDatabase::Unsubscribe(SubscriptionId id) { state->Unsubscribe(id); }

void ClientDatabase::SignedIn(const std::string& userId) { state->SignedIn(userId); }

// Looks past the writes still waiting here: the caller gets what the backend answers, even where
// subscriptions already show a newer local value. If this object is gone by then, `done` does not
// run.
void ClientDatabase::GetOnce(const std::string& path, Backend::Done<ValueResult> done) {
    std::weak_ptr<State> weak = state;
    state->backend.GetOnce(path, [weak, path, done = std::move(done)](const ValueResult& result) {
        auto alive = weak.lock();
        if (!alive) return;
        if (!result.Ok()) alive->log.Error("read of " + path + " refused: " + result.error);
        if (done) done(result);
    });
}

void ClientDatabase::QueryChildKeysEqual(const std::string& path, const std::string& field, const std::string& value,
                                         Backend::Done<KeysResult> done) {
    std::weak_ptr<State> weak = state;
    state->backend.QueryChildKeysEqual(path, field, value,
                                       [weak, path, done = std::move(done)](const KeysResult& result) {
                                           auto alive = weak.lock();
                                           if (!alive) return;
                                           if (!result.Ok())
                                               alive->log.Error("query of " + path + " refused: " + result.error);
                                           if (done) done(result);
                                       });
}

}  // namespace Cloud
