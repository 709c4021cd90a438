#pragma once
// Internal: the account and session tables. Sessions are random 256-bit tokens of which
// only digests are stored; each has an expiry and a refresh token that renews it.
// Password hashing is not done here, so the core can run it outside its lock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Identity.h"
#include "core/Store.h"

namespace Core {

struct UserInfo {
    std::string id;
    std::string email;
    std::string displayName;
    std::string photoUrl;
    std::string role;  // "player", "reviewer" or "admin"
};

struct Session {
    UserInfo user;
    std::string idToken;
    std::string refreshToken;
    int64_t expires = 0;  // seconds since 1970-01-01 UTC
};

// When things happened to an account (seconds since 1970-01-01 UTC; 0: never).
struct AccountTimes {
    int64_t created = 0;
    int64_t passwordUpdated = 0;
    int64_t lastLogin = 0;
    int64_t validSince = 0;  // sessions started before this were ended
};

struct PasswordLogin {
    std::string userId;
    std::string hash;
};

class Accounts {
public:
    Accounts(Store& store, int64_t sessionSeconds, int64_t refreshSeconds)
        : store(store), sessionSeconds(sessionSeconds), refreshSeconds(refreshSeconds) {}

    // The tables added after the first schema; made on every open, so older databases gain them.
    Status EnsureSchema();

    // Light checks only: one '@' between a name and a dotted domain, no blanks.
    static Status CheckEmail(std::string_view email);
    static Status CheckPassword(std::string_view password);
    // Sign-in compares e-mails trimmed and without regard to ASCII case.
    static std::string EmailKey(std::string_view email);

    Result<bool> EmailTaken(const std::string& emailKey);
    Status Insert(const std::string& id, const std::string& email, const std::optional<std::string>& passwordHash,
                  const std::string& displayName, const std::string& photoUrl, int64_t now);
    Result<std::optional<PasswordLogin>> LoginFor(const std::string& emailKey);
    Result<std::optional<std::string>> IdForEmail(const std::string& emailKey);
    // The account's password hash by its id; none for an account that has no password.
    Result<std::optional<std::string>> PasswordHashOf(const std::string& id);
    // Gives the account another e-mail and password; its id, records and sessions stay.
    Status ChangeLogin(const std::string& id, const std::string& email, const std::string& passwordHash);

    // An account with neither e-mail nor password nor social link: a guest until it attaches one.
    Result<bool> IsAnonymous(const std::string& id);
    Status SetPassword(const std::string& id, const std::string& passwordHash, int64_t now);
    Status SetProfile(const std::string& id, const std::optional<std::string>& displayName,
                      const std::optional<std::string>& photoUrl);
    Result<AccountTimes> Times(const std::string& id);
    // Providers ("facebook") and the account's subject there.
    Result<std::vector<std::pair<std::string, std::string>>> LinksOf(const std::string& id);
    // The account's rows here, its sessions included; the caller removes what other parts keep.
    Status Remove(const std::string& id);

    // One-time password-reset codes, of which only digests are stored; a new one replaces the
    // account's earlier ones.
    Result<std::string> NewResetCode(const std::string& id, int64_t now, int64_t lifetimeSeconds);
    // The account whose live code this is; `use` spends it.
    Result<std::optional<std::string>> ResetCodeOwner(const std::string& code, int64_t now, bool use);

    // A session's id token lives its own life; its refresh token gives further id tokens
    // (each with a life of its own) until it expires or the session ends.
    Result<Session> StartSession(const std::string& userId, int64_t now);
    // Ends the session of the id token, with every id token its refresh token gave.
    Status EndSession(std::string_view idToken);
    // Ends every session of the account (a new password, a deleted account).
    Status EndSessionsOf(const std::string& id, int64_t now);
    Result<Identity> Authenticate(std::string_view idToken, int64_t now);
    // Sessions found by Authenticate are kept in memory while `version` (the store's count of
    // other connections' commits) stays the same, so the next look needs no query; none: the
    // store cannot tell, and nothing is kept. Every change of sessions or roles made here
    // forgets them all.
    void KeepSessionsWhile(std::optional<int64_t> version);
    Result<std::optional<int64_t>> SessionExpires(std::string_view idToken);
    Result<Session> Refresh(std::string_view refreshToken, int64_t now);
    // The account of a refresh token that would renew its session now; none otherwise.
    Result<std::optional<std::string>> RefreshOwner(std::string_view refreshToken, int64_t now);

    Result<std::optional<std::string>> LinkedAccount(const std::string& provider, const std::string& subject);
    Status Link(const std::string& provider, const std::string& subject, const std::string& accountId);

    Result<UserInfo> User(const std::string& id);
    Result<std::vector<UserInfo>> List();
    Status SetRole(const std::string& id, const std::string& role);

private:
    struct KnownSession {
        Identity identity;
        int64_t expires = 0;
    };
    void ForgetSessions() { known.clear(); }
    Result<std::optional<std::string>> RefreshDigestOf(std::string_view idToken);
    Status EndSessionByRefresh(const std::string& refreshDigest);

    Store& store;
    int64_t sessionSeconds;
    int64_t refreshSeconds;
    std::unordered_map<std::string, KnownSession> known;  // by the id token's digest
    std::optional<int64_t> knownVersion;
};

}  // namespace Core
