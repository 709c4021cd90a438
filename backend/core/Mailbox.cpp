/*
 * Keeps outgoing mail, verification codes and the verified state of accounts in three SQLite
 * tables, which EnsureSchema must have made before the other methods run. A code is handed out
 * once in plain form and stored as a digest; turning it in yields the account id and deletes the
 * row. Using a code does not itself mark the account verified: that is the separate call
 * MarkVerified. Times are passed in by the caller, and every failure of the store is returned as
 * an error.
 */
#include "core/Mailbox.h"

#include "core/Secrets.h"

namespace Core {

Status Mailbox::EnsureSchema() {
    return store.Exec(
        "CREATE TABLE IF NOT EXISTS outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, recipient TEXT NOT NULL, "
        "subject TEXT NOT NULL, body TEXT NOT NULL, created INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS email_codes (code_hash TEXT PRIMARY KEY, account_id TEXT NOT NULL, "
        "expires INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS verified_emails (account_id TEXT PRIMARY KEY, verified INTEGER NOT NULL);");
}

Status Mailbox::Send(const Mail& mail) {
    Result<Statement*> insert =
        store.Prepare("INSERT INTO outbox (recipient, subject, body, created) VALUES (?1, ?2, ?3, ?4)");
    if (!insert.Ok()) return Status::Fail(insert.error);
    // The mail's own id is not written; the database assigns one, and Outbox returns it.
    return insert.value->Bind(1, mail.to).Bind(2, mail.subject).Bind(3, mail.body).Bind(4, mail.time).Run();
}

Result<std::vector<Mail>> Mailbox::Outbox() {
    using R = Result<std::vector<Mail>>;
    // Ids only grow, so this is the order in which the mails were stored.
    Result<Statement*> select = store.Prepare("SELECT id, recipient, subject, body, created FROM outbox ORDER BY id");
    if (!select.Ok()) return R::Fail(select.error);
    std::vector<Mail> mails;
    while (true) {
        Result<bool> row = select.value->Step();
        if (!row.Ok()) return R::Fail(row.error);
        if (!row.value) break;
        Statement& s = *select.value;
        // Columns count from 0, though bound parameters count from 1, and their order must match
        // the fields of Mail.
        mails.push_back(Mail{s.Int(0), s.Text(1), s.Text(2), s.Text(3), s.Int(4)});
    }
    return R::Of(std::move(mails));
}

Result<std::string> Mailbox::NewVerificationCode(const std::string& accountId, int64_t now, int64_t lifetimeSeconds) {
    using R = Result<std::string>;
    // This clears the account's earlier codes and, in passing, the expired codes of all accounts.
    // It must come before the insert, or it would delete the new code as well.
    Result<Statement*> prune = store.Prepare("DELETE FROM email_codes WHERE account_id = ?1 OR expires <= ?2");
    if (!prune.Ok()) return R::Fail(prune.error);
    if (Status status = prune.value->Bind(1, accountId).Bind(2, now).Run(); !status.Ok()) return R::Fail(status.error);
    const std::string code = RandomToken();
    Result<Statement*> insert =
        store.Prepare("INSERT INTO email_codes (code_hash, account_id, expires) VALUES (?1, ?2, ?3)");
    if (!insert.Ok()) return R::Fail(insert.error);
    // A code made at 1000 with a lifetime of 3600 expires at 4600: it works at 4599 and no longer
    // at 4600.
    if (Status status =
            insert.value->Bind(1, TokenDigest(code)).Bind(2, accountId).Bind(3, now + lifetimeSeconds).Run();
        !status.Ok()) {
        return R::Fail(status.error);
    }
    return R::Of(code);
}

Result<std::optional<std::string>> Mailbox::UseVerificationCode(const std::string& code, int64_t now) {
    using R = Result<std::optional<std::string>>;
    // Lookup works only because the same digest function was applied when the code was stored.
    const std::string digest = TokenDigest(code);
    Result<Statement*> select = store.Prepare("SELECT account_id, expires FROM email_codes WHERE code_hash = ?1");
    if (!select.Ok()) return R::Fail(select.error);
    select.value->Bind(1, digest);
    Result<bool> row = select.value->Step();
    if (!row.Ok()) return R::Fail(row.error);
    if (!row.value) return R::Of(std::nullopt);
    const std::string accountId = select.value->Text(0);
    // The strict comparison agrees with the cleanup in NewVerificationCode, which deletes rows
    // whose expiry equals now.
    const bool live = select.value->Int(1) > now;
    // The row goes before the account is returned, whether live or expired. If the delete fails
    // the caller gets an error and no account, so a code is never accepted while its row remains.
    Result<Statement*> remove = store.Prepare("DELETE FROM email_codes WHERE code_hash = ?1");
    if (!remove.Ok()) return R::Fail(remove.error);
    if (Status status = remove.value->Bind(1, digest).Run(); !status.Ok()) return R::Fail(status.error);
    if (!live) return R::Of(std::nullopt);
    return R::Of(accountId);
}

Status Mailbox::MarkVerified(const std::string& accountId, int64_t now) {
    // Verifying an account again replaces its row, and with it the stored time.
    Result<Statement*> upsert =
        store.Prepare("INSERT OR REPLACE INTO verified_emails (account_id, verified) VALUES (?1, ?2)");
    if (!upsert.Ok()) return Status::Fail(upsert.error);
    return upsert.value->Bind(1, accountId).Bind(2, now).Run();
}

Result<bool> Mailbox::Verified(const std::string& accountId) {
    Result<Statement*> select = store.Prepare("SELECT 1 FROM verified_emails WHERE account_id = ?1");
    if (!select.Ok()) return Result<bool>::Fail(select.error);
    select.value->Bind(1, accountId);
    Result<bool> row = select.value->Step();
    if (!row.Ok()) return Result<bool>::Fail(row.error);
    // The existence of a row is the whole answer; the stored time is not looked at.
    return Result<bool>::Of(row.value);
}

Status Mailbox::ForgetVerified(const std::string& accountId) {
    // Both statements take the account id as ?1, so one bind serves them. The codes must go too,
    // since one left behind would still lead UseVerificationCode to this account.
    for (const char* sql :
         {"DELETE FROM verified_emails WHERE account_id = ?1", "DELETE FROM email_codes WHERE account_id = ?1"}) {
        Result<Statement*> remove = store.Prepare(sql);
        if (!remove.Ok()) return Status::Fail(remove.error);
        if (Status status = remove.value->Bind(1, accountId).Run(); !status.Ok()) return status;
    }
    return Status::Success();
}

}  // namespace Core
