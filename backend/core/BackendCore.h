#pragma once
// The backend core: the realtime JSON tree with its subscriptions, accounts and sessions,
// the file bucket, analytics events and push registrations, with the access rules applied
// to every request by the caller's Identity. One core serves every transport.
//
// Errors are values: no exception leaves a call of the core; an unexpected one comes back as
// an error naming the call.
//
// Thread-safe: one mutex guards the single database connection. Writes made by other cores
// sharing a PostgreSQL database reach this core's subscribers too. Subscription callbacks run
// after the commit that caused them, outside the lock, in commit order, on a thread that
// called into the core (the one delivering at that moment; a call may return before its
// notifications ran on another thread). Callbacks may call back into the core; they must
// not throw.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Accounts.h"
#include "core/EventLog.h"
#include "core/FileStore.h"
#include "core/Identity.h"
#include "core/Mailbox.h"
#include "core/Result.h"
#include "core/Secrets.h"
#include "core/SocialVerifier.h"
#include "core/UploadStore.h"

namespace Core {

using SubscriptionId = int64_t;
// The JSON text of the value, absent when the path holds nothing.
using ValueCallback = std::function<void(const std::optional<std::string>& json)>;
// The same, shared by every subscriber of a change instead of copied to each; null when
// the path holds nothing.
using SharedJson = std::shared_ptr<const std::string>;
using SharedValueCallback = std::function<void(const SharedJson& json)>;

// A database write whose path and value are checked and put in the tree's form, which is
// most of a write's work, without the core's lock (PrepareSet); SetGroup applies it. What
// was wrong with the path or the value is reported when it is applied.
class PreparedWrite {
public:
    struct Data;
    PreparedWrite() = default;
    explicit PreparedWrite(std::shared_ptr<Data> data) : data(std::move(data)) {}
    const std::shared_ptr<Data>& Get() const { return data; }

private:
    std::shared_ptr<Data> data;
};

// A group of writes committed but perhaps not yet on disk (see CommitGroup).
class CommittedGroup {
public:
    struct Data;
    CommittedGroup() = default;
    explicit CommittedGroup(std::shared_ptr<Data> data) : data(std::move(data)) {}
    const std::shared_ptr<Data>& Get() const { return data; }

private:
    std::shared_ptr<Data> data;
};

// One write of a group: SetTagged's arguments.
struct GroupWrite {
    Identity who;
    PreparedWrite write;
    std::optional<std::string> ifMatch;
    bool wantTag = false;  // the result carries the written value's ETag (else it is empty)
    // Set: the value written is made inside the transaction from the value now at the path,
    // as this writer reads it (absent when nothing is there); the prepared write gives the
    // path only. For values that depend on what is stored (a counter's increment, say).
    std::function<Result<std::string>(const std::optional<std::string>& json)> resolve = {};
};

struct SeedInput {
    std::string json;               // the seed file's text
    std::string houseAccountEmail;  // the seed's house account
};

struct CoreOptions {
    std::string databaseFile = ":memory:";  // ":memory:" keeps everything in memory (tests)
    // Set: everything is kept in this PostgreSQL database (a libpq URL or key=value list)
    // instead of the file, files too; any number of cores may share it.
    std::string postgresUrl;
    std::filesystem::path bucketFolder;  // empty: file storage refused
    std::string downloadAddressBase;     // empty: "file://" + the bucket folder
    // Applied when the database is new (no schema yet), in the schema's transaction.
    std::string seedJson;
    std::string houseAccountEmail;  // the seed's house account
    // Asked for the seed when the database is new and seedJson is empty, so a caller reads
    // its seed and settings only when they are needed. A failure leaves the file new.
    std::function<Result<SeedInput>()> loadSeed;
    PasswordCost passwordCost = PasswordCost::Interactive();
    int64_t sessionSeconds = 3600;
    int64_t refreshSeconds = 30 * 24 * 3600;
    std::function<int64_t()> now;                    // UTC seconds; empty: the system clock
    std::shared_ptr<SocialVerifier> socialVerifier;  // empty: a DevSocialVerifier with a random key
    WarningSink warn;  // what the core's own threads cannot answer to anyone; empty: standard error
    // The building configuration that prices raid hits: the game's own file
    // (Common::BuildingConfigFile in the assets folder). Empty: the data folder's. Without a
    // readable one, hits that damage a building are refused.
    std::filesystem::path buildingConfigFile;
};

class BackendCore {
public:
    static Result<std::unique_ptr<BackendCore>> Open(CoreOptions options);
    ~BackendCore();
    BackendCore(const BackendCore&) = delete;
    BackendCore& operator=(const BackendCore&) = delete;

    // ---- realtime database ----
    // A write to a friend's PlayerData is one raid hit (AccessRules.h): accepted, it also takes
    // one attack charge from the writer's own record, in the same transaction.
    // Replaces the value at the path whole. Nulls, empty objects and empty arrays are
    // dropped at every depth; a value that ends up empty removes the path.
    Status Set(const Identity& who, std::string_view path, std::string_view json);
    // Set, done only when the value now at the path has the ETag `ifMatch` (when given;
    // otherwise the error is etagMismatch); returns the ETag of the value written.
    Result<std::string> SetTagged(const Identity& who, std::string_view path, std::string_view json,
                                  const std::optional<std::string>& ifMatch);
    // Group commit: the writes go in order into one transaction, each judged by the rules and
    // its ETag against the state the writes before it left, and are committed together (one
    // flush to disk for all). The results are in the writes' order: the written value's ETag
    // (when asked for), the write's own refusal, which leaves the others alone, or the
    // group's failure (a database fault, the commit), which every write gets and after which
    // nothing of the group is stored. Notifications follow the commit, in the writes' order.
    std::vector<Result<std::string>> SetGroup(std::vector<GroupWrite> writes);
    // SetGroup in two steps, so that one group's wait for the disk overlaps the next group's
    // work: CommitGroup applies and commits the writes (under the core's lock) without
    // waiting for the disk; FinishGroup waits until they are on disk (one flush covers every
    // group committed before it, and it runs without the lock), sends the group's
    // notifications and returns its results. Finish groups in the order they were
    // committed. Until then nobody is told of the writes: their notifications wait, and
    // reads that see them wait for the disk as well.
    CommittedGroup CommitGroup(std::vector<GroupWrite> writes);
    // The writes in one transaction, all or nothing: one refused (or failing) refuses them
    // all, and each gets that refusal; otherwise SetGroup's results. Subscribers are told
    // once per subscription, of the value all the writes leave.
    std::vector<Result<std::string>> SetAtomic(std::vector<GroupWrite> writes);
    std::vector<Result<std::string>> FinishGroup(CommittedGroup group);
    // Needs no lock; any thread.
    PreparedWrite PrepareSet(std::string_view path, std::string_view json);
    Result<std::optional<std::string>> Get(const Identity& who, std::string_view path);
    // The whole tree, which only the admin reads.
    Result<std::optional<std::string>> GetRoot(const Identity& who);
    // First notification: the value now (or absent); then one per change of the value.
    Result<SubscriptionId> Subscribe(const Identity& who, std::string_view path, ValueCallback callback);
    // Subscribe, and after every write check that the caller may still read the path; when
    // not, the subscription ends and `onReadLost` runs once instead of further values.
    Result<SubscriptionId> SubscribeWhileReadable(const Identity& who, std::string_view path, ValueCallback callback,
                                                  std::function<void()> onReadLost);
    // SubscribeWhileReadable with the values shared (`onReadLost` may be empty).
    Result<SubscriptionId> SubscribeShared(const Identity& who, std::string_view path, SharedValueCallback callback,
                                           std::function<void()> onReadLost);
    void Unsubscribe(SubscriptionId id);  // also ends a WatchPush
    // Keys of the node's children whose `field` is the text `value`, in key order.
    Result<std::vector<std::string>> QueryChildKeysEqual(const Identity& who, std::string_view path,
                                                         std::string_view field, std::string_view value);
    // Read-modify-write of the value at the path in one transaction that holds the database's
    // write lock, so no other writer (another process on the same file included) can slip a
    // change in between the read and the write. `change` gets the value's JSON (absent when
    // nothing is there) and returns the new JSON, or an error that cancels the update; it runs
    // under the core's lock and must not call the core. The write obeys the access rules as
    // Set does. Returns the JSON written.
    using Change = std::function<Result<std::string>(const std::optional<std::string>& json)>;
    Result<std::string> Update(const Identity& who, std::string_view path, const Change& change);
    // Notifies subscribers of the values other processes changed in the database file since
    // the last look (SQLite's data_version tells whether anyone did). Cheap when nobody did;
    // call it now and then, and before acting on what the subscribers hold.
    Status NoticeOtherWriters();
    // Adds a handler that runs, on a thread of the store's, when another core sharing the
    // database ended a session, so that streams check their callers again.
    void OnAccountsChangedElsewhere(std::function<void()> handler);

    // ---- reviewers ----
    // The submissions that wait for a reviewer, oldest first (by time, then player, meal and
    // place), a page of at most `limit` after the cursor `after` (empty: from the start), as
    // JSON: {"total": <all waiting>, "pending": ["<player>/<meal>/<index>", ...], "records":
    // {<player>: <quest record>, ...}, "next": <cursor>}, "next" only when more follow. For
    // callers who may read every quest record (reviewers, the admin).
    static constexpr int64_t maxPendingPage = 1000;
    Result<std::string> PendingReviews(const Identity& who, const std::string& after, int64_t limit);

    // ---- accounts ----
    Result<Session> CreateAccount(std::string_view email, std::string_view password);
    // Wrong password and unknown e-mail give the same error, so accounts cannot be probed.
    // Repeated failures make the next try wait: "too many failed sign-ins; try again in N
    // seconds" (see SignInGuard for whose failures count). `client` is the caller's network
    // address (empty when unknown or shared); `refreshToken`, a refresh token the device was
    // given for this account earlier, shows that the try comes from a device of the owner's.
    Result<Session> SignIn(std::string_view email, std::string_view password, std::string_view client = {},
                           std::string_view refreshToken = {});
    Result<Session> SignInWithProvider(std::string_view provider, std::string_view accessToken);
    // Ends the token's session: its refresh token and every id token it gave.
    Status SignOut(std::string_view idToken);
    // A new id token from the session's refresh token, which stays (and lives on from now);
    // the id tokens it gave before keep their own lives.
    Result<Session> Refresh(std::string_view refreshToken);
    // The identity behind a session token; an empty token is the anonymous caller.
    Result<Identity> Authenticate(std::string_view idToken);
    // Authenticate for each token, at one moment.
    std::vector<Result<Identity>> AuthenticateAll(const std::vector<std::string>& idTokens);
    // When the session token stops working (seconds since 1970-01-01 UTC); absent for a
    // token that names no session (never issued, or its session ended).
    Result<std::optional<int64_t>> SessionExpires(std::string_view idToken);
    // The caller's own account.
    Result<UserInfo> AccountOf(const Identity& who);
    // Gives the caller's password account (a guest's, say) another e-mail and password,
    // proved by its current password (a guest has none to give); the id, the records and the
    // sessions stay. An e-mail of another account is refused with the error emailTaken; a
    // wrong current password counts as a failed sign-in.
    Result<UserInfo> AttachEmail(const Identity& who, std::string_view currentPassword, std::string_view email,
                                 std::string_view password);
    static constexpr const char* emailTaken = "that e-mail already belongs to another account";
    static constexpr const char* noPassword =
        "this account signs in through a social network and has no password to change";
    // An account without e-mail or password: a guest, until AttachEmail gives it both.
    Result<Session> CreateGuestAccount();
    // Changes what is given; the rest stays.
    Result<UserInfo> UpdateProfile(const Identity& who, const std::optional<std::string>& displayName,
                                   const std::optional<std::string>& photoUrl);
    // A new password, proved by the current one (a wrong one counts as a failed sign-in): every
    // session of the account ends, and the one returned starts.
    Result<Session> ChangePassword(const Identity& who, std::string_view currentPassword, std::string_view newPassword);
    struct AccountDetails {
        UserInfo user;
        bool emailVerified = false;
        bool hasPassword = false;
        AccountTimes times;
        std::vector<std::pair<std::string, std::string>> links;  // provider, subject
    };
    Result<AccountDetails> DetailsOf(const Identity& who);
    // Deletes the caller's account and ends its sessions; unless `keepPlayerRecords`, its
    // player's records go with it: PlayerData, PlayerQuestData, PlayerDeviceToken, its
    // Activities marks, its files and push registrations.
    Status DeleteAccount(const Identity& who, bool keepPlayerRecords);
    // Mails a one-time reset code (valid for resetCodeSeconds) to the password account with
    // this e-mail, if there is one; says nothing of whether there is.
    Status SendPasswordReset(std::string_view email);
    static constexpr int64_t resetCodeSeconds = 3600;
    // The e-mail of the account of a live reset code, which stays usable.
    Result<std::string> CheckResetCode(std::string_view code);
    // Spends the code: the account gets the password, and every session of it ends. Returns the e-mail.
    Result<std::string> ResetPassword(std::string_view code, std::string_view newPassword);
    static constexpr const char* badResetCode = "the reset code is unknown, used or expired";
    Result<std::vector<UserInfo>> ListAccounts(const Identity& who);
    Status SetRole(const Identity& who, std::string_view userId,
                   std::string_view role);  // "player", "reviewer" or "admin"
    SocialVerifier& Social();

    // ---- e-mail verification (mail waits in the outbox) ----
    // Puts a mail with a one-time code into the outbox; `link` is the text before the code.
    Result<UserInfo> SendEmailVerification(const Identity& who, std::string_view link);
    Result<UserInfo> ConfirmEmail(std::string_view code);
    Result<bool> EmailVerified(const Identity& who);
    Result<std::vector<Mail>> Outbox(const Identity& who);

    // ---- file bucket ----
    // Players name their objects starting with their own user id.
    Result<std::string> Upload(const Identity& who, std::string_view objectName, std::string_view bytes);
    Result<std::string> DownloadAddress(const Identity& who, std::string_view objectName);
    Result<std::string> Download(std::string_view objectName, std::string_view token);
    // The same rules, with what the uploader said of the object kept beside it. Reading by
    // sign-in: the owner, a reviewer or the admin; deleting: the owner or the admin; listing:
    // a prefix starting with the caller's user id (anything for a reviewer or the admin).
    Status MayUpload(const Identity& who, std::string_view objectName);
    Result<ObjectInfo> UploadObject(const Identity& who, std::string_view objectName, std::string_view bytes,
                                    const ObjectDetails& details);
    Result<ObjectInfo> DescribeObject(const Identity& who, std::string_view objectName);
    Result<ObjectBytes> ReadObject(const Identity& who, std::string_view objectName);
    Result<ObjectBytes> DownloadObject(std::string_view objectName, std::string_view token);
    Status DeleteObject(const Identity& who, std::string_view objectName);
    // Resumable uploads: a session started by a caller who may upload the name, its bytes
    // appended in order, then stored as UploadObject would (by the account that started it).
    Result<std::string> StartUpload(const Identity& who, std::string_view objectName, const ObjectDetails& details);
    Result<UploadProgress> AppendUpload(std::string_view id, int64_t offset, std::string_view chunk);
    // Absent: no such session (never started, ended or expired).
    Result<std::optional<PendingUpload>> FindUpload(std::string_view id, bool withBytes);
    Status EndUpload(std::string_view id);
    Result<ObjectPage> ListObjects(const Identity& who, std::string_view prefix, std::string_view delimiter,
                                   std::string_view pageToken, size_t maxResults);

    // ---- analytics and push ----
    // Signed-in callers only.
    Status LogEvent(const Identity& who, std::string_view name, double value, std::string_view paramsJson);
    // The admin reads every event, a reviewer those of their own account.
    Result<std::vector<Event>> Events(const Identity& who, const std::optional<std::string>& name);
    // The signed-in account's token on this installation; the same token at every call of
    // that account, and never one of another account.
    Result<std::string> RegisterInstallation(const Identity& who, std::string_view installationId);
    Status QueuePushMessage(const Identity& who, std::string_view token, std::string_view messageJson);
    // The admin's message to every installation the account registered; returns how many.
    Result<size_t> QueuePushToAccount(const Identity& who, std::string_view userId, std::string_view messageJson);
    // Delivers the messages queued for the token, now and as they come; each message once.
    // Only the token's account watches it.
    Result<SubscriptionId> WatchPush(const Identity& who, std::string_view token, ValueCallback callback);

    // ---- seed ----
    // Writes the seed's top-level values again; makes the house account and its records
    // only where they are missing, so players' data stays untouched.
    Status Seed(const Identity& who, std::string_view seedJson, std::string_view houseAccountEmail);

    struct Impl;

private:
    explicit BackendCore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

// Reads a seed file whole; the error names the file.
Result<std::string> ReadSeedFile(const std::filesystem::path& file);

}  // namespace Core
