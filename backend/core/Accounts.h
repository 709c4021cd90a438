#pragma once
// Internal: the account and session tables. Sessions are random 256-bit tokens of which
// only digests are stored; each has an expiry and a refresh token that renews it.
// Password hashing is not done here, so the core can run it outside its lock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

struct PasswordLogin {
    std::string userId;
    std::string hash;
};

class Accounts {
public:
    Accounts(Store& store, int64_t sessionSeconds, int64_t refreshSeconds)
        : store(store), sessionSeconds(sessionSeconds), refreshSeconds(refreshSeconds) {}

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

    Result<Session> StartSession(const std::string& userId, int64_t now);
    Status EndSession(std::string_view idToken);
    Result<Identity> Authenticate(std::string_view idToken, int64_t now);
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
    Store& store;
    int64_t sessionSeconds;
    int64_t refreshSeconds;
};

}  // namespace Core
