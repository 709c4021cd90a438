// Guest accounts, profile and password changes, password reset by mail, and deleting an
// account with (unless the operator keeps them) its player's records.
#include <iostream>

#include "core/CoreImpl.h"
#include "core/Secrets.h"

namespace Core {
namespace {

// Activity marks are keyed by the player id followed by the time in seconds.
bool IsActivityOf(const std::string& key, const std::string& id) {
    // The key must be longer than the id, so at least one digit follows it. With the id "ab", the
    // key "ab170" passes, "ab" is too short, and "abc170" passes this line but fails the next,
    // where 'c' is no digit.
    if (key.size() <= id.size() || !key.starts_with(id)) return false;
    return key.find_first_not_of("0123456789", id.size()) == std::string::npos;
}

// Binds the id as the statement's only parameter, ?1, and runs it. It opens no transaction of its
// own, so the deletes DeleteAccount makes through it are committed, or not, with everything else
// in that transaction.
Status RunWithId(Store& store, const char* sql, const std::string& id) {
    Result<Statement*> statement = store.Prepare(sql);
    if (!statement.Ok()) return Status::Fail(statement.error);
    return statement.value->Bind(1, id).Run();
}

// The keys of the player's activity marks. Each mark is a row of its own ("Activities/<key>",
// JsonTree.h), so they are found by their keys' range rather than by reading every player's.
Result<std::vector<std::string>> ActivityKeysOf(BackendCore::Impl& impl, const std::string& id) {
    using R = Result<std::vector<std::string>>;
    std::vector<std::string> keys;
    // When "Activities" is a leaf, its marks are not rows of their own and the range query below
    // would find none of them. The whole value is read instead and its keys go through the same
    // test.
    Result<bool> leaf = impl.tree.IsLeaf("Activities");
    if (!leaf.Ok()) return R::Fail(leaf.error);
    if (leaf.value) {
        Result<std::optional<Json>> whole = impl.tree.Get({"Activities"});
        if (!whole.Ok()) return R::Fail(whole.error);
        // A missing value, or one that is no object, holds no marks: the answer is then an empty
        // list, not an error.
        if (whole.value && whole.value->is_object()) {
            for (const auto& [key, value] : whole.value->items()) {
                if (IsActivityOf(key, id)) keys.push_back(key);
            }
        }
        return R::Of(std::move(keys));
    }
    const std::string top = "Activities/";
    // The range is only a first sieve. For the id "u1" it runs from "Activities/u1" up to, not
    // including, "Activities/u1:", which takes in "Activities/u1170" but also the bare
    // "Activities/u1" and a row below a mark such as "Activities/u1170/x". IsActivityOf drops the
    // last two.
    Result<Statement*> select = impl.store->Prepare("SELECT path FROM nodes WHERE path >= ?1 AND path < ?2");
    if (!select.Ok()) return R::Fail(select.error);
    // Digits sort before ':', so the range holds every key of the id followed by digits.
    select.value->Bind(1, top + id).Bind(2, top + id + ":");
    while (true) {
        Result<bool> row = select.value->Step();
        if (!row.Ok()) return R::Fail(row.error);
        if (!row.value) break;
        // Cuts off the 11 characters of "Activities/", so both branches return bare keys:
        // "Activities/u1170" becomes "u1170". DeleteAccount puts the top back as a path part of
        // its own.
        const std::string key = select.value->Text(0).substr(top.size());
        if (IsActivityOf(key, id)) keys.push_back(key);
    }
    return R::Of(std::move(keys));
}

}  // namespace

// The account and its first session are made in one transaction, and the commit comes after both
// have worked. A failure at either step returns before it, so no guest account is committed
// without a session.
Result<Session> BackendCore::CreateGuestAccount() {
    return Shielded("CreateGuestAccount", [&]() -> Result<Session> {
        using R = Result<Session>;
        Guard lock(*impl);
        Transaction transaction(*impl->store);
        if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
        const std::string id = RandomUserId();
        if (Status status = impl->accounts.Insert(id, "", std::nullopt, "", "", impl->Now()); !status.Ok()) {
            return R::Fail(status.error);
        }
        R session = impl->accounts.StartSession(id, impl->Now());
        if (!session.Ok()) return session;
        // The session is handed out only once the commit has succeeded, so a caller does not hold
        // one that the store failed to keep.
        if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
        return session;
    });
}

// Both optionals go to SetProfile as they came. The account is then read back inside the same
// transaction, so the caller gets what is stored after the change rather than an echo of the
// arguments.
Result<UserInfo> BackendCore::UpdateProfile(const Identity& who, const std::optional<std::string>& displayName,
                                            const std::optional<std::string>& photoUrl) {
    return Shielded("UpdateProfile", [&]() -> Result<UserInfo> {
        using R = Result<UserInfo>;
        if (who.userId.empty()) return R::Fail("permission denied: sign in to change your account");
        Guard lock(*impl);
        Transaction transaction(*impl->store);
        if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
        if (Status status = impl->accounts.SetProfile(who.userId, displayName, photoUrl); !status.Ok()) {
            return R::Fail(status.error);
        }
        R user = impl->accounts.User(who.userId);
        if (!user.Ok()) return user;
        if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
        return user;
    });
}

// Works in two steps: AttachEmail checks the current password and stores the new one, then a
// transaction of its own ends the account's sessions and starts a fresh one. The caller must go on
// with the session returned here.
Result<Session> BackendCore::ChangePassword(const Identity& who, std::string_view currentPassword,
                                            std::string_view newPassword) {
    using R = Result<Session>;
    // AccountOf and AttachEmail are calls of the core that take the lock themselves. The mutex is
    // not recursive, so they have to run before this method takes its own Guard; calling them
    // under it would block for good.
    Result<UserInfo> user = AccountOf(who);
    if (!user.Ok()) return R::Fail(user.error);
    if (user.value.email.empty()) return R::Fail("this account has no e-mail yet; give one with the password");
    // The same check and throttle as attaching an e-mail, with the e-mail it has.
    Result<UserInfo> changed = AttachEmail(who, currentPassword, user.value.email, newPassword);
    if (!changed.Ok()) return R::Fail(changed.error);
    return Shielded("ChangePassword", [&]() -> R {
        Guard lock(*impl);
        Transaction transaction(*impl->store);
        if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
        // The old sessions are ended before the new one is started. The other way round, the
        // session about to be returned would be among those ended.
        if (Status status = impl->accounts.EndSessionsOf(who.userId, impl->Now()); !status.Ok())
            return R::Fail(status.error);
        R session = impl->accounts.StartSession(who.userId, impl->Now());
        if (!session.Ok()) return session;
        if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
        return session;
    });
}

// Gathers the details from the accounts and the mailbox under one Guard, so no other call on this
// core changes the account between the reads. The first read that fails fails the whole call;
// half-filled details are not returned.
Result<BackendCore::AccountDetails> BackendCore::DetailsOf(const Identity& who) {
    return Shielded("DetailsOf", [&]() -> Result<AccountDetails> {
        using R = Result<AccountDetails>;
        if (who.userId.empty()) return R::Fail("permission denied: sign in to read your account");
        Guard lock(*impl);
        AccountDetails details;
        Result<UserInfo> user = impl->accounts.User(who.userId);
        if (!user.Ok()) return R::Fail(user.error);
        details.user = std::move(user.value);
        Result<bool> verified = impl->mail.Verified(who.userId);
        if (!verified.Ok()) return R::Fail(verified.error);
        details.emailVerified = verified.value;
        Result<std::optional<std::string>> hash = impl->accounts.PasswordHashOf(who.userId);
        if (!hash.Ok()) return R::Fail(hash.error);
        // Only whether a hash exists goes into the details; the hash itself stays in this
        // function.
        details.hasPassword = hash.value.has_value();
        Result<AccountTimes> times = impl->accounts.Times(who.userId);
        if (!times.Ok()) return R::Fail(times.error);
        details.times = times.value;
        Result<std::vector<std::pair<std::string, std::string>>> links = impl->accounts.LinksOf(who.userId);
        if (!links.Ok()) return R::Fail(links.error);
        details.links = std::move(links.value);
        return R::Of(std::move(details));
    });
}

// Runs in three stages: one transaction removes the rows and the account, then subscribers are
// told, then the stored files go one by one. With keepPlayerRecords the records, files and push
// rows all stay, and only the verified mark and the account are removed.
Status BackendCore::DeleteAccount(const Identity& who, bool keepPlayerRecords) {
    return Shielded("DeleteAccount", [&]() -> Status {
        if (who.userId.empty()) return Status::Fail("permission denied: sign in to delete your account");
        const std::string& id = who.userId;
        std::vector<std::string> objects;  // the account's files, removed once it is gone
        {
            Guard lock(*impl);
            Transaction transaction(*impl->store);
            if (!transaction.Started().Ok()) return transaction.Started();
            // Collects the notices of each record removed below. They are queued only after the
            // commit, so subscribers hear nothing of a deletion that did not take place.
            Batch batch;
            if (!keepPlayerRecords) {
                std::vector<std::vector<std::string>> paths = {
                    {"PlayerData", id}, {"PlayerQuestData", id}, {"PlayerDeviceToken", id}};
                Result<std::vector<std::string>> marks = ActivityKeysOf(*impl, id);
                if (!marks.Ok()) return Status::Fail(marks.error);
                for (const std::string& key : marks.value) paths.push_back({"Activities", key});
                // The locks for all the paths are asked for in one call, before the first record
                // is changed. A player with two activity marks has five paths here: the three
                // fixed ones and one for each mark.
                if (Status locked = impl->store->LockForWrite(paths); !locked.Ok()) return locked;
                for (const std::vector<std::string>& path : paths) {
                    // A default TreeValue means no value, so this write removes the record and
                    // adds the notices for its subscribers to the batch.
                    if (Status status = impl->WriteLocked(path, TreeValue(), batch); !status.Ok()) return status;
                }
                // The names are only noted here. Removing the files waits until the commit has
                // succeeded, so a deletion that fails halfway does not cost the player any files.
                Result<Statement*> owned = impl->store->Prepare("SELECT name FROM files WHERE owner = ?1");
                if (!owned.Ok()) return Status::Fail(owned.error);
                owned.value->Bind(1, id);
                while (true) {
                    Result<bool> row = owned.value->Step();
                    if (!row.Ok()) return Status::Fail(row.error);
                    if (!row.value) break;
                    objects.push_back(owned.value->Text(0));
                }
                // The order matters: the messages are found through the tokens in
                // push_registrations. Were the registrations deleted first, the subquery would
                // find no token and the messages would stay behind.
                for (const char* sql : {"DELETE FROM push_messages WHERE token IN "
                                        "(SELECT token FROM push_registrations WHERE user_id = ?1)",
                                        "DELETE FROM push_registrations WHERE user_id = ?1"}) {
                    if (Status status = RunWithId(*impl->store, sql, id); !status.Ok()) return status;
                }
            }
            if (Status status = impl->mail.ForgetVerified(id); !status.Ok()) return status;
            if (Status status = impl->accounts.Remove(id); !status.Ok()) return status;
            if (Status status = transaction.Commit(); !status.Ok()) return status;
            // Queued while the lock is still held, so that LastCommit still belongs to this
            // transaction and not to a later write of this core.
            impl->notifier.DropUnreadable(batch);
            impl->notifier.Enqueue(batch, impl->store->LastCommit());
        }
        // Called after the block has closed and its Guard has given the lock back, as callbacks
        // must not run under it.
        impl->notifier.Deliver();
        // The files follow the account. The account is deleted whatever happens here, so a
        // file that cannot go is the operator's to hear of, not the caller's.
        for (const std::string& name : objects) {
            // The lock is taken anew for each file, so other calls can get in between when an
            // account owns many.
            Guard lock(*impl);
            if (Status status = impl->files.Remove(name); !status.Ok()) {
                const std::string line = "cannot remove " + name + " of a deleted account: " + status.error;
                if (impl->options.warn)
                    impl->options.warn(line);
                else
                    std::cerr << "mealvillaged: " << line << "\n";
            }
        }
        return Status::Success();
    });
}

// The caller learns of a malformed address, but not whether a well-formed one has an account. The
// code is made and mailed inside a transaction that is committed last.
Status BackendCore::SendPasswordReset(std::string_view email) {
    return Shielded("SendPasswordReset", [&]() -> Status {
        if (Status status = Accounts::CheckEmail(email); !status.Ok()) return status;
        Guard lock(*impl);
        Result<std::optional<PasswordLogin>> login = impl->accounts.LoginFor(Accounts::EmailKey(email));
        if (!login.Ok()) return Status::Fail(login.error);
        // No mail for an address without a password account, and the same answer.
        if (!login.value) return Status::Success();
        Result<UserInfo> user = impl->accounts.User(login.value->userId);
        if (!user.Ok()) return Status::Fail(user.error);
        Transaction transaction(*impl->store);
        if (!transaction.Started().Ok()) return transaction.Started();
        Result<std::string> code = impl->accounts.NewResetCode(user.value.id, impl->Now(), resetCodeSeconds);
        if (!code.Ok()) return Status::Fail(code.error);
        Mail mail;
        // The mail goes to the address stored with the account, not to the text the caller typed,
        // which was only used to look the account up.
        mail.to = user.value.email;
        mail.subject = "Reset your password for Meal Village";
        mail.body = "Your code to choose a new password, valid for an hour:\n" + code.value +
                    "\nIf you did not ask for this, ignore this mail; your password stays as it is.\n";
        mail.time = impl->Now();
        // A failed send returns before the commit, so a code that was not mailed is not kept
        // either.
        if (Status status = impl->mail.Send(mail); !status.Ok()) return status;
        return transaction.Commit();
    });
}

// Tells which e-mail a code belongs to without using it up: the false given to ResetCodeOwner
// leaves the code valid for the ResetPassword that follows.
Result<std::string> BackendCore::CheckResetCode(std::string_view code) {
    return Shielded("CheckResetCode", [&]() -> Result<std::string> {
        using R = Result<std::string>;
        // Refused before the lock is taken, with the same error as an unknown code. A code of 256
        // bytes is still looked up, one of 257 is not.
        if (code.empty() || code.size() > 256) return R::Fail(badResetCode);
        Guard lock(*impl);
        Result<std::optional<std::string>> owner = impl->accounts.ResetCodeOwner(std::string(code), impl->Now(), false);
        if (!owner.Ok()) return R::Fail(owner.error);
        if (!owner.value) return R::Fail(badResetCode);
        Result<UserInfo> user = impl->accounts.User(*owner.value);
        if (!user.Ok()) return R::Fail(user.error);
        return R::Of(user.value.email);
    });
}

// Looks the code up without spending it, hashes the new password with the lock released, then
// spends the code and stores the hash in one transaction.
Result<std::string> BackendCore::ResetPassword(std::string_view code, std::string_view newPassword) {
    return Shielded("ResetPassword", [&]() -> Result<std::string> {
        using R = Result<std::string>;
        if (code.empty() || code.size() > 256) return R::Fail(badResetCode);
        // Checked before the code is touched, so a password that breaks the rules does not cost
        // the user the code.
        if (Status status = Accounts::CheckPassword(newPassword); !status.Ok()) return R::Fail(status.error);
        {
            // This first look spares the cost of hashing for a code that is unknown or expired.
            // The inner block ends the Guard before the hashing starts.
            Guard lock(*impl);
            Result<std::optional<std::string>> owner =
                impl->accounts.ResetCodeOwner(std::string(code), impl->Now(), false);
            if (!owner.Ok()) return R::Fail(owner.error);
            if (!owner.value) return R::Fail(badResetCode);
        }
        // Hashing is slow on purpose; it runs outside the lock, and the code is spent after.
        Result<std::string> hash = HashPassword(newPassword, impl->options.passwordCost);
        if (!hash.Ok()) return R::Fail(hash.error);
        Guard lock(*impl);
        Transaction transaction(*impl->store);
        if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
        // The code is looked up again because the lock was free during the hashing: it may have
        // expired or been used since. Of two calls with the same code that both passed the first
        // look, only the one that gets here first still finds an owner.
        Result<std::optional<std::string>> owner = impl->accounts.ResetCodeOwner(std::string(code), impl->Now(), true);
        if (!owner.Ok()) return R::Fail(owner.error);
        if (!owner.value) return R::Fail(badResetCode);
        Result<UserInfo> user = impl->accounts.User(*owner.value);
        if (!user.Ok()) return R::Fail(user.error);
        if (Status status = impl->accounts.SetPassword(*owner.value, hash.value, impl->Now()); !status.Ok()) {
            return R::Fail(status.error);
        }
        // The sessions end in the same transaction that sets the password, so neither change is
        // committed without the other. No new session is started; the caller gets the e-mail back
        // and has to sign in.
        if (Status status = impl->accounts.EndSessionsOf(*owner.value, impl->Now()); !status.Ok())
            return R::Fail(status.error);
        if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
        return R::Of(user.value.email);
    });
}

}  // namespace Core
