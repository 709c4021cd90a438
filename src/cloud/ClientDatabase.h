#pragma once
// The client side of the realtime database, the same over every transport:
//  - each subscription delivers on its own: the value at its path when it starts (or
//    absent), then one notification per change of the value it last delivered;
//  - a write by this device notifies the subscriptions of exactly the written path at once
//    (on the frame thread, before the backend confirms), with the value as the backend will
//    store it: nulls, empty objects and empty arrays dropped at every depth;
//  - while a write is unconfirmed its value is what the path shows to the subscriptions
//    made for the account that wrote it, so the backend's echo of it is not delivered a
//    second time (another account sees only what the backend shows it);
//  - a refused write, read or query is logged as an error with its text; a refused write
//    leaves the subscriptions with the written value. A refused subscription hands its
//    error to the subscriber and waits;
//  - requests run for the account signed in when they were made (Backend.h), so a refusal
//    may be no more than a change of account or an ended session: a refused subscription is
//    made again at once when the signed-in account is no longer the one it was made for,
//    and whenever an account signs in (SignedIn); a refused write, unless written over
//    since, is made again when the account it was made for signs in again.
// Frame thread only; the backend's completions arrive through the engine's completion queue.
#include <functional>
#include <memory>
#include <string>

#include "cloud/Backend.h"

namespace Engine {
class CompletionQueue;
class Log;
}  // namespace Engine

namespace Cloud {

class ClientDatabase {
public:
    using OnValue = std::function<void(const ValueResult&)>;
    using SubscriptionId = int64_t;

    // The queue must be the one the backend posts to; it and the log must outlive this.
    ClientDatabase(Backend& backend, Engine::CompletionQueue& queue, Engine::Log& log);
    ~ClientDatabase();
    ClientDatabase(const ClientDatabase&) = delete;
    ClientDatabase& operator=(const ClientDatabase&) = delete;

    // `done`, when given, runs once with the backend's first answer (after a refusal is
    // logged; a write made again later is not reported twice), or at once when the write is
    // not made.
    void Set(const std::string& path, const std::string& json, Backend::Done<BackendStatus> done = {});
    SubscriptionId Subscribe(const std::string& path, OnValue onValue);
    // Ends the subscription: nothing more reaches its handler, also what is on its way.
    void Unsubscribe(SubscriptionId id);
    // `done` also runs on failure, after the error has been logged.
    void GetOnce(const std::string& path, Backend::Done<ValueResult> done);
    void QueryChildKeysEqual(const std::string& path, const std::string& field, const std::string& value,
                             Backend::Done<KeysResult> done);
    // An account has signed in (again): the refused requests waiting for it are made again.
    void SignedIn(const std::string& userId);

    // Nulls, empty objects and empty arrays dropped at every depth, as the backend stores a
    // value; an array keeps its indexes (a dropped element before a kept one stays null).
    // None when nothing is left, or when the text is not JSON.
    static std::optional<std::string> PruneJson(const std::string& json);

    struct State;

private:
    std::shared_ptr<State> state;
};

}  // namespace Cloud
