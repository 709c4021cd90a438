#pragma once
// Internal: mail the backend would send (no mail service exists, so it waits in an outbox
// the operator reads) and the one-time codes of e-mail verification, of which only
// digests are stored. Its tables are made on every open, so older database files gain them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Store.h"

namespace Core {

struct Mail {
    int64_t id = 0;
    std::string to;
    std::string subject;
    std::string body;
    int64_t time = 0;  // seconds since 1970-01-01 UTC
};

class Mailbox {
public:
    explicit Mailbox(Store& store) : store(store) {}

    Status EnsureSchema();
    Status Send(const Mail& mail);
    Result<std::vector<Mail>> Outbox();

    // A new code for the account's address; earlier codes of the account stop working.
    Result<std::string> NewVerificationCode(const std::string& accountId, int64_t now, int64_t lifetimeSeconds);
    // The account whose code this is, once; absent for an unknown, used or expired code.
    Result<std::optional<std::string>> UseVerificationCode(const std::string& code, int64_t now);
    Status MarkVerified(const std::string& accountId, int64_t now);
    Result<bool> Verified(const std::string& accountId);
    // The account's address changed: it is unverified again and its codes stop working.
    Status ForgetVerified(const std::string& accountId);

private:
    Store& store;
};

}  // namespace Core
