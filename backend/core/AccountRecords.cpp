// The account tables beyond the first schema: times, profile changes, password-reset codes
// and removal.
#include "core/Accounts.h"
#include "core/Secrets.h"

namespace Core {
namespace {

// For statements whose one parameter, ?1, is the account id. A failure to prepare and a failure to
// run come back in the same form, so Remove can stop at the first of either.
Status RunWithId(Store& store, const char* sql, const std::string& id) {
    Result<Statement*> statement = store.Prepare(sql);
    if (!statement.Ok()) return Status::Fail(statement.error);
    return statement.value->Bind(1, id).Run();
}

}  // namespace

// Each statement says IF NOT EXISTS, so running this on a database that has the tables already
// changes nothing. For the same reason a column added to these texts does not reach a table that
// was made before.
Status Accounts::EnsureSchema() {
    // Types both SQLite and PostgreSQL read alike.
    const char* const sql =
        ("CREATE TABLE IF NOT EXISTS refreshed_tokens (token_hash TEXT PRIMARY KEY, refresh_hash TEXT NOT NULL, "
         "account_id TEXT NOT NULL, expires BIGINT NOT NULL);"
         "CREATE INDEX IF NOT EXISTS refreshed_tokens_refresh ON refreshed_tokens (refresh_hash);"
         "CREATE TABLE IF NOT EXISTS account_times (account_id TEXT PRIMARY KEY, password_updated BIGINT NOT NULL "
         "DEFAULT 0, last_login BIGINT NOT NULL DEFAULT 0, valid_since BIGINT NOT NULL DEFAULT 0);"
         "CREATE TABLE IF NOT EXISTS reset_codes (code_hash TEXT PRIMARY KEY, account_id TEXT NOT NULL, "
         "expires BIGINT NOT NULL);");
    // Servers opening one PostgreSQL database together race to make the tables (all in one
    // transaction); the losers fail once the winner commits, and then find them made.
    if (Status made = store.Exec(sql); made.Ok()) return made;
    // A failure with another cause than the race shows up again in this second run, and its error
    // is the one returned.
    return store.Exec(sql);
}

// Three things must hold at once: no password hash, an empty e-mail and no social link. A row
// found is the answer yes. An id without an account finds no row either, so false does not prove
// that the account exists.
Result<bool> Accounts::IsAnonymous(const std::string& id) {
    Result<Statement*> statement = store.Prepare(
        "SELECT 1 FROM accounts a WHERE a.id = ?1 AND a.password_hash IS NULL AND a.email = '' "
        "AND NOT EXISTS (SELECT 1 FROM social_links l WHERE l.account_id = a.id)");
    if (!statement.Ok()) return Result<bool>::Fail(statement.error);
    statement.value->Bind(1, id);
    return statement.value->Step();
}

// Stores the hash as it is handed over, so hashing is up to the caller. Sessions stay as they are;
// EndSessionsOf is the call that ends them.
Status Accounts::SetPassword(const std::string& id, const std::string& passwordHash, int64_t now) {
    Result<Statement*> update = store.Prepare("UPDATE accounts SET password_hash = ?2 WHERE id = ?1");
    if (!update.Ok()) return Status::Fail(update.error);
    if (Status status = update.value->Bind(1, id).Bind(2, passwordHash).Run(); !status.Ok()) return status;
    // Makes the account_times row if the account has none yet. Otherwise it touches
    // password_updated alone, so last_login and valid_since keep their values.
    Result<Statement*> mark = store.Prepare(
        "INSERT INTO account_times (account_id, password_updated) VALUES (?1, ?2) "
        "ON CONFLICT (account_id) DO UPDATE SET password_updated = excluded.password_updated");
    if (!mark.Ok()) return Status::Fail(mark.error);
    return mark.value->Bind(1, id).Bind(2, now).Run();
}

// An absent value leaves its column as it is, while an empty string is written and so clears it.
// The two columns are updated by separate statements, and a failure on the name returns before the
// photo is tried.
Status Accounts::SetProfile(const std::string& id, const std::optional<std::string>& displayName,
                            const std::optional<std::string>& photoUrl) {
    if (displayName) {
        Result<Statement*> update = store.Prepare("UPDATE accounts SET display_name = ?2 WHERE id = ?1");
        if (!update.Ok()) return Status::Fail(update.error);
        if (Status status = update.value->Bind(1, id).Bind(2, *displayName).Run(); !status.Ok()) return status;
    }
    if (photoUrl) {
        Result<Statement*> update = store.Prepare("UPDATE accounts SET photo_url = ?2 WHERE id = ?1");
        if (!update.Ok()) return Status::Fail(update.error);
        if (Status status = update.value->Bind(1, id).Bind(2, *photoUrl).Run(); !status.Ok()) return status;
    }
    return Status::Success();
}

// The LEFT JOIN keeps accounts that have no account_times row, so only an id missing from accounts
// is an error.
Result<AccountTimes> Accounts::Times(const std::string& id) {
    using R = Result<AccountTimes>;
    Result<Statement*> statement = store.Prepare(
        "SELECT a.created, t.password_updated, t.last_login, t.valid_since FROM accounts a "
        "LEFT JOIN account_times t ON t.account_id = a.id WHERE a.id = ?1");
    if (!statement.Ok()) return R::Fail(statement.error);
    Statement& select = *statement.value;
    select.Bind(1, id);
    Result<bool> row = select.Step();
    if (!row.Ok()) return R::Fail(row.error);
    if (!row.value) return R::Fail("no account with id " + id);
    AccountTimes times;
    times.created = select.Int(0);
    // The column is NOT NULL in its table, so NULL here can only mean that the join found no row.
    // Testing this one column therefore covers the other two.
    if (!select.IsNull(1)) {
        times.passwordUpdated = select.Int(1);
        times.lastLogin = select.Int(2);
        times.validSince = select.Int(3);
    }
    // A password never changed is the one the account was made with.
    if (times.passwordUpdated == 0) times.passwordUpdated = times.created;
    return R::Of(times);
}

// The fixed order makes repeated calls list the same links alike. An account without links, or an
// unknown id, gives an empty list and no error.
Result<std::vector<std::pair<std::string, std::string>>> Accounts::LinksOf(const std::string& id) {
    using R = Result<std::vector<std::pair<std::string, std::string>>>;
    Result<Statement*> statement =
        store.Prepare("SELECT provider, subject FROM social_links WHERE account_id = ?1 ORDER BY provider, subject");
    if (!statement.Ok()) return R::Fail(statement.error);
    statement.value->Bind(1, id);
    std::vector<std::pair<std::string, std::string>> links;
    while (true) {
        Result<bool> row = statement.value->Step();
        if (!row.Ok()) return R::Fail(row.error);
        if (!row.value) break;
        links.emplace_back(statement.value->Text(0), statement.value->Text(1));
    }
    return R::Of(std::move(links));
}

// The order matters. EndSessionsOf goes first, and since it writes an account_times row itself,
// that table can only be cleared after it. The account row goes last, once the rows that carry its
// id are gone. The first failure stops the sequence and is returned.
Status Accounts::Remove(const std::string& id) {
    // The 0 becomes the valid_since mark, whose row is deleted right below.
    if (Status status = EndSessionsOf(id, 0); !status.Ok()) return status;
    for (const char* sql :
         {"DELETE FROM social_links WHERE account_id = ?1", "DELETE FROM account_times WHERE account_id = ?1",
          "DELETE FROM reset_codes WHERE account_id = ?1", "DELETE FROM accounts WHERE id = ?1"}) {
        if (Status status = RunWithId(store, sql, id); !status.Ok()) return status;
    }
    return Status::Success();
}

// Clears the account's earlier codes, so a new code replaces the one before, and takes expired
// codes of other accounts along. Only the digest is stored: the plain code exists in the return
// value alone and cannot be looked up later. Made at 1000 with a lifetime of 3600, it expires at
// 4600.
Result<std::string> Accounts::NewResetCode(const std::string& id, int64_t now, int64_t lifetimeSeconds) {
    using R = Result<std::string>;
    Result<Statement*> prune = store.Prepare("DELETE FROM reset_codes WHERE account_id = ?1 OR expires <= ?2");
    if (!prune.Ok()) return R::Fail(prune.error);
    if (Status status = prune.value->Bind(1, id).Bind(2, now).Run(); !status.Ok()) return R::Fail(status.error);
    const std::string code = RandomToken();
    Result<Statement*> insert =
        store.Prepare("INSERT INTO reset_codes (code_hash, account_id, expires) VALUES (?1, ?2, ?3)");
    if (!insert.Ok()) return R::Fail(insert.error);
    if (Status status = insert.value->Bind(1, TokenDigest(code)).Bind(2, id).Bind(3, now + lifetimeSeconds).Run();
        !status.Ok()) {
        return R::Fail(status.error);
    }
    return R::Of(code);
}

// Unknown and expired codes both give nullopt; an error means that the store failed. With use set,
// the row is deleted and the code works once. Without it, a live code is only looked up and stays
// valid for a later call.
Result<std::optional<std::string>> Accounts::ResetCodeOwner(const std::string& code, int64_t now, bool use) {
    using R = Result<std::optional<std::string>>;
    const std::string digest = TokenDigest(code);
    Result<Statement*> select = store.Prepare("SELECT account_id, expires FROM reset_codes WHERE code_hash = ?1");
    if (!select.Ok()) return R::Fail(select.error);
    select.value->Bind(1, digest);
    Result<bool> row = select.value->Step();
    if (!row.Ok()) return R::Fail(row.error);
    if (!row.value) return R::Of(std::nullopt);
    const std::string id = select.value->Text(0);
    // At the very second of expiry the code is dead already, in line with the expires <= now in
    // NewResetCode.
    const bool live = select.value->Int(1) > now;
    // An expired row is removed even when the caller only looks, as it can no longer serve anyone.
    if (use || !live) {
        Result<Statement*> remove = store.Prepare("DELETE FROM reset_codes WHERE code_hash = ?1");
        if (!remove.Ok()) return R::Fail(remove.error);
        if (Status status = remove.value->Bind(1, digest).Run(); !status.Ok()) return R::Fail(status.error);
    }
    if (!live) return R::Of(std::nullopt);
    return R::Of(id);
}

}  // namespace Core
