#pragma once
// What the game asks of its backend: accounts, the realtime database, file storage, push
// messages and analytics events. Transports implement it (local: the backend core in this
// process; rest: over the network). Every call returns at once; every completion and
// notification runs later on the frame thread, through the engine's completion queue, in
// the order it arrived. Errors are values: a non-empty `error` says what went wrong.
//
// Database semantics every transport keeps: a write replaces the whole value at its path;
// empty arrays, empty objects and nulls are dropped on write; a subscription's first
// notification delivers the current value (or absent), then one per change; a write by
// this device to a subscribed path is notified before the write's own completion.
//
// Sessions and identity, which every transport keeps too:
//  - The session an earlier run kept (SessionKeeper.h) is continued while the transport
//    opens: from then on CurrentUser names its account, or none when there was no session
//    or it can no longer be renewed. The game checks this before resuming a saved player.
//  - A request runs for the account that CurrentUser named when it was made. One made
//    while nobody was signed in runs anonymously. One made for an account that is no
//    longer the signed-in one by its turn (another sign-in came first, or its session has
//    ended) is not run for the new one: it completes with an error, like any refusal (a
//    subscription with its one error result), and the caller may make it again. (The
//    local transport keeps CurrentUser's id with each request as it is posted and, on its
//    worker, compares it with the account whose session it holds before running it.)
//  - A session that ends without SignOut (it has expired and cannot be renewed) makes
//    CurrentUser none as soon as the transport finds out; the game watches for that.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Cloud {

struct BackendUser {
    std::string id;
    std::string email;
    std::string displayName;
    std::string photoUrl;
};

struct AuthResult {
    std::string error;
    bool cancelled = false;
    std::optional<BackendUser> user;  // set on success
    bool Ok() const { return error.empty() && !cancelled; }
};

struct BackendStatus {
    std::string error;
    bool Ok() const { return error.empty(); }
};

struct ValueResult {
    std::string error;
    std::optional<std::string> json;  // the value's JSON text; absent when the path holds nothing
    bool Ok() const { return error.empty(); }
};

struct KeysResult {
    std::string error;
    std::vector<std::string> keys;
    bool Ok() const { return error.empty(); }
};

struct AddressResult {
    std::string error;
    std::string downloadAddress;
    bool Ok() const { return error.empty(); }
};

struct TokenResult {
    std::string error;
    std::string token;
    bool Ok() const { return error.empty(); }
};

struct PushNotification {
    std::string title;
    std::string body;
    std::optional<std::string> androidChannelId;
};

struct PushMessage {
    std::string from;
    std::optional<PushNotification> notification;
    std::string link;
    std::vector<std::pair<std::string, std::string>> data;
};

using EventValue = std::variant<std::string, bool, int64_t, double>;
using EventParams = std::vector<std::pair<std::string, EventValue>>;

class Backend {
public:
    using SubscriptionId = int64_t;
    template <class R>
    using Done = std::function<void(const R&)>;

    virtual ~Backend() = default;

    // ---- authentication ----
    // A new account is signed in when its completion arrives.
    virtual void CreateAccount(const std::string& email, const std::string& password, Done<AuthResult> done) = 0;
    virtual void SignIn(const std::string& email, const std::string& password, Done<AuthResult> done) = 0;
    // provider: "facebook"; the access token is the social network's, never logged.
    virtual void SignInWithAccessToken(const std::string& provider, const std::string& accessToken,
                                       Done<AuthResult> done) = 0;
    // The signed-in password account (a guest's) takes another e-mail and password, proved by
    // its current one; the account, its id and its records stay, and so does the session. An
    // e-mail of another account fails with EmailTakenError.
    virtual void AttachEmail(const std::string& currentPassword, const std::string& email, const std::string& password,
                             Done<AuthResult> done) = 0;
    static constexpr const char* EmailTakenError = "that e-mail already belongs to another account";
    // Takes effect at once for CurrentUser and for every request made after it.
    virtual void SignOut() = 0;
    virtual std::optional<BackendUser> CurrentUser() const = 0;
    // Renews the signed-in account's session now, ahead of its end, so that a run longer
    // than a session keeps it; the game calls it about once a day of play. Nothing when
    // nobody is signed in; a session that can no longer be renewed ends (see above).
    virtual void RenewSession() = 0;

    // ---- realtime database ----
    virtual void Set(const std::string& path, const std::string& json, Done<BackendStatus> done = {}) = 0;
    virtual void GetOnce(const std::string& path, Done<ValueResult> done) = 0;
    // A refused or failed subscription delivers one result with an error and ends.
    virtual SubscriptionId Subscribe(const std::string& path, Done<ValueResult> onValue) = 0;
    virtual void Unsubscribe(SubscriptionId id) = 0;
    // Keys of the node's children whose `field` equals `value` (text), in key order.
    virtual void QueryChildKeysEqual(const std::string& path, const std::string& field, const std::string& value,
                                     Done<KeysResult> done) = 0;

    // ---- file storage ----
    // localFile: a path, or a "file://" address.
    virtual void Upload(const std::string& localFile, const std::string& objectName, Done<AddressResult> done) = 0;
    virtual void GetDownloadAddress(const std::string& objectName, Done<AddressResult> done) = 0;

    // ---- push messages ----
    // Delivers this installation's registration token.
    virtual void RegisterInstallation(Done<TokenResult> done) = 0;
    virtual void SetMessageHandler(std::function<void(const PushMessage&)> handler) = 0;

    // ---- analytics ----
    // Not confirmed: delivery of events is not reported.
    virtual void LogEvent(const std::string& name, double valueToSum, const EventParams& params) = 0;
};

}  // namespace Cloud
