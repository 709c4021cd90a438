// Accounts, sessions and e-mail verification.
//
// Passwords are hashed and checked outside the core's lock (both are slow on purpose), so a
// sign-in takes the lock twice: once to look the account up and ask the throttle whether
// this try may go ahead, once to count the outcome and start the session. An unknown e-mail
// costs the same hash check as a known one, and gets the same answer as a wrong password.
#include "core/CoreImpl.h"
#include "core/Secrets.h"

namespace Core {
namespace {

const char* const wrongLogin = "wrong e-mail or password";

// The wait is in whole seconds, and callers come here only with a positive one: 1 gives "try again
// in 1 second", 30 gives "try again in 30 seconds".
std::string TooManySignIns(int64_t wait) {
    return "too many failed sign-ins; try again in " + std::to_string(wait) + (wait == 1 ? " second" : " seconds");
}

}  // namespace

// Makes the hash that SignIn checks when an e-mail has no login. It is built on first use from a
// random token that nobody keeps, at the same password cost as real accounts. SignIn calls this
// without the core's lock, so call_once is what keeps two threads from writing dummyHash at once:
// the later one waits and then reads the finished value.
const std::string& BackendCore::Impl::DummyHash() {
    std::call_once(dummyOnce, [&] {
        Result<std::string> hash = HashPassword(RandomToken(), options.passwordCost);
        dummyHash = hash.Ok() ? hash.value : std::string();
    });
    return dummyHash;
}

// Checks the form of both inputs, looks the e-mail up under the lock, hashes without it, then
// takes the lock again to store the account and its first session in one transaction. The session
// is handed out only once the commit has succeeded.
Result<Session> BackendCore::CreateAccount(std::string_view email, std::string_view password) {
    return Shielded("CreateAccount", [&]() -> Result<Session> {
        using R = Result<Session>;
        if (Status status = Accounts::CheckEmail(email); !status.Ok()) return R::Fail(status.error);
        if (Status status = Accounts::CheckPassword(password); !status.Ok()) return R::Fail(status.error);
        // Look-ups go by this key, while Insert below gets the e-mail as the caller wrote it.
        const std::string key = Accounts::EmailKey(email);
        const char* const taken = "an account with this e-mail already exists; sign in instead";
        {
            // This first look only spares a taken e-mail the slow hash. The inner block ends the
            // lock before the hashing starts.
            Guard lock(*impl);
            Result<bool> exists = impl->accounts.EmailTaken(key);
            if (!exists.Ok()) return R::Fail(exists.error);
            if (exists.value) return R::Fail(taken);
        }
        // Hashing is slow on purpose; it runs outside the lock.
        Result<std::string> hash = HashPassword(password, impl->options.passwordCost);
        if (!hash.Ok()) return R::Fail(hash.error);
        Guard lock(*impl);
        Transaction transaction(*impl->store);
        if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
        // Asked again because the lock was free during the hashing: two calls for the same e-mail
        // can both pass the first look, and the second to arrive here must be refused. This look
        // decides, as it shares its transaction with the insert.
        Result<bool> exists = impl->accounts.EmailTaken(key);
        if (!exists.Ok()) return R::Fail(exists.error);
        if (exists.value) return R::Fail(taken);
        const std::string id = RandomUserId();
        // The two empty texts are the display name and the photo address, which a password account
        // starts without.
        if (Status status = impl->accounts.Insert(id, std::string(email), hash.value, "", "", impl->Now());
            !status.Ok()) {
            return R::Fail(status.error);
        }
        // Started in the account's own transaction, so a session that cannot be made returns
        // before the commit and the account is not committed either.
        R session = impl->accounts.StartSession(id, impl->Now());
        if (!session.Ok()) return session;
        if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
        return session;
    });
}

// The throttle is asked before the password is checked and told the outcome afterwards, and both
// calls must get the same `attempt`, since its account, client and device keys say whose failures
// count. The password check between them runs without the lock.
Result<Session> BackendCore::SignIn(std::string_view email, std::string_view password, std::string_view client,
                                    std::string_view refreshToken) {
    return Shielded("SignIn", [&]() -> Result<Session> {
        using R = Result<Session>;
        // Bounded, so that keys of any length cannot fill the throttle's memory.
        SignInAttempt attempt{Accounts::EmailKey(email).substr(0, 320), std::string(client.substr(0, 320)), ""};
        // Stays empty for an unknown e-mail. That is not reported here, but carried to the hash
        // check, so that both cases take the same path.
        std::optional<PasswordLogin> login;
        {
            Guard lock(*impl);
            const int64_t now = impl->Now();
            Result<std::optional<PasswordLogin>> found = impl->accounts.LoginFor(attempt.account);
            if (!found.Ok()) return R::Fail(found.error);
            login = std::move(found.value);
            // The refresh token is a hint and not a credential: one that is too long, has no owner
            // or belongs to another account leaves deviceKey empty, and the sign-in goes on as
            // from an unfamiliar device. An absent owner compares unequal to any user id, so it
            // needs no test of its own.
            if (login && !refreshToken.empty() && refreshToken.size() <= 1024) {
                Result<std::optional<std::string>> owner = impl->accounts.RefreshOwner(refreshToken, now);
                if (!owner.Ok()) return R::Fail(owner.error);
                // The throttle is given a digest, so the refresh token itself is not kept among
                // its keys.
                if (owner.value == login->userId) attempt.deviceKey = TokenDigest(refreshToken);
            }
            // Refused unchecked: a guess made while waiting tells nothing.
            if (const int64_t wait = impl->signIns.WaitFor(attempt, now); wait > 0)
                return R::Fail(TooManySignIns(wait));
        }
        // An unknown e-mail costs the same hash check as a known one, so timing tells nothing either.
        const bool verified =
            password.size() <= 1024 &&
            (login ? VerifyPassword(login->hash, password) : (VerifyPassword(impl->DummyHash(), password) && false));
        Guard lock(*impl);
        // Past this test `login` is certainly set: without one the expression above ends in `&&
        // false`, so not even a password matching the dummy hash verifies. The use of
        // login->userId below depends on that.
        if (!verified) {
            impl->signIns.Failed(attempt, impl->Now());
            return R::Fail(wrongLogin);
        }
        // Counted before the session is stored, so a correct password clears the attempt even when
        // the transaction below fails.
        impl->signIns.Succeeded(attempt, impl->Now());
        Transaction transaction(*impl->store);
        if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
        R session = impl->accounts.StartSession(login->userId, impl->Now());
        if (!session.Ok()) return session;
        if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
        return session;
    });
}

// Finds the account by provider and subject, or makes one and links it, then starts a session. The
// verifier is asked before the lock is taken, so however long it needs, it holds up no other call
// of the core.
Result<Session> BackendCore::SignInWithProvider(std::string_view provider, std::string_view accessToken) {
    return Shielded("SignInWithProvider", [&]() -> Result<Session> {
        using R = Result<Session>;
        if (provider.empty() || provider.size() > 64) return R::Fail("unknown sign-in provider");
        Result<SocialProfile> profile = impl->options.socialVerifier->Verify(provider, accessToken);
        if (!profile.Ok()) return R::Fail(profile.error);
        const std::string providerName(provider);
        Guard lock(*impl);
        Transaction transaction(*impl->store);
        if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
        // The provider's subject identifies the user, not the e-mail, so someone who changed their
        // address at the network still reaches the same account.
        Result<std::optional<std::string>> linked = impl->accounts.LinkedAccount(providerName, profile.value.subject);
        if (!linked.Ok()) return R::Fail(linked.error);
        std::string id;
        // For a linked account the profile's e-mail, name and photo are ignored; what is stored
        // stays as it is.
        if (linked.value) {
            id = *linked.value;
        } else {
            std::string email = profile.value.email;
            // A missing or malformed e-mail does not stop the sign-in: the account is made without
            // one, and the check for a taken address is skipped.
            if (!Accounts::CheckEmail(email).Ok()) email.clear();
            if (!email.empty()) {
                Result<bool> taken = impl->accounts.EmailTaken(Accounts::EmailKey(email));
                if (!taken.Ok()) return R::Fail(taken.error);
                // Linking by e-mail alone would let a network's unverified address take over an account.
                if (taken.value) {
                    return R::Fail("an account with this e-mail exists already; sign in with e-mail and password");
                }
            }
            id = RandomUserId();
            // The nullopt stands for the password hash: none is stored, the case AttachEmail
            // answers with noPassword.
            if (Status status = impl->accounts.Insert(id, email, std::nullopt, profile.value.displayName,
                                                      profile.value.photoUrl, impl->Now());
                !status.Ok()) {
                return R::Fail(status.error);
            }
            // Must be committed together with the insert. An account stored without its link would
            // not be found at the next sign-in, and its own e-mail would then count as taken and
            // shut the user out.
            if (Status status = impl->accounts.Link(providerName, profile.value.subject, id); !status.Ok()) {
                return R::Fail(status.error);
            }
        }
        R session = impl->accounts.StartSession(id, impl->Now());
        if (!session.Ok()) return session;
        if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
        return session;
    });
}

// Asks for no Identity: holding the id token is enough to end its session.
Status BackendCore::SignOut(std::string_view idToken) {
    return Shielded("SignOut", [&]() -> Status {
        Guard lock(*impl);
        return impl->accounts.EndSession(idToken);
    });
}

// The renewal is committed before the new id token is returned, so the caller does not receive a
// token that the database failed to store.
Result<Session> BackendCore::Refresh(std::string_view refreshToken) {
    return Shielded("Refresh", [&]() -> Result<Session> {
        using R = Result<Session>;
        Guard lock(*impl);
        Transaction transaction(*impl->store);
        if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
        R session = impl->accounts.Refresh(refreshToken, impl->Now());
        if (!session.Ok()) return session;
        if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
        return session;
    });
}

namespace {

// Sessions are kept in memory while nobody else could have ended one unseen: another process
// on the same SQLite file shows in its data_version; servers sharing a PostgreSQL database
// (which read each other's writes on a connection of their own) could not be told in time.
void KeepSessions(BackendCore::Impl& impl) {
    // A set feedStore marks the shared PostgreSQL case; nullopt tells the accounts that no version
    // vouches for sessions kept in memory.
    if (impl.feedStore) return impl.accounts.KeepSessionsWhile(std::nullopt);
    const Result<int64_t> version = impl.store->DataVersion();
    // A version that cannot be read is treated like the shared case: the caller is not refused for
    // it, the kept sessions are just not relied on.
    impl.accounts.KeepSessionsWhile(version.Ok() ? std::optional<int64_t>(version.value) : std::nullopt);
}

}  // namespace

// KeepSessions has to come first and under the same lock; otherwise a session that another process
// has ended could still be accepted from memory.
Result<Identity> BackendCore::Authenticate(std::string_view idToken) {
    return Shielded("Authenticate", [&]() -> Result<Identity> {
        Guard lock(*impl);
        KeepSessions(*impl);
        return impl->accounts.Authenticate(idToken, impl->Now());
    });
}

// The results stand in the order of the tokens, one for each, so identities[i] answers
// idTokens[i].
std::vector<Result<Identity>> BackendCore::AuthenticateAll(const std::vector<std::string>& idTokens) {
    std::vector<Result<Identity>> identities(idTokens.size());
    Guard lock(*impl);
    // One time for the whole batch, so two tokens that expire at the same second are judged alike
    // however long the loop takes.
    const int64_t now = impl->Now();
    // One transaction for all the lookups instead of one each; should it not start, each
    // lookup runs on its own. The look for other writers runs in it too: in its snapshot, and
    // without locking the file once more.
    ReadTransaction reading(*impl->store);
    Shielded("Authenticate", [&]() -> Status {
        KeepSessions(*impl);
        return Status::Success();
    });
    // Each look-up is shielded on its own, so an unexpected exception for one token becomes the
    // error in its slot and the remaining tokens are still answered.
    for (size_t i = 0; i < idTokens.size(); ++i) {
        identities[i] = Shielded("Authenticate",
                                 [&]() -> Result<Identity> { return impl->accounts.Authenticate(idTokens[i], now); });
    }
    return identities;
}

Result<std::optional<int64_t>> BackendCore::SessionExpires(std::string_view idToken) {
    Guard lock(*impl);
    return impl->accounts.SessionExpires(idToken);
}

Result<UserInfo> BackendCore::AccountOf(const Identity& who) {
    if (who.userId.empty()) return Result<UserInfo>::Fail("permission denied: sign in to read your account");
    Guard lock(*impl);
    return impl->accounts.User(who.userId);
}

// Works in three stages: under the lock it reads what proof the account needs, without the lock it
// checks the old password and hashes the new one, and under the lock again it stores the change in
// one transaction. A guest skips the password proof and the throttle.
Result<UserInfo> BackendCore::AttachEmail(const Identity& who, std::string_view currentPassword, std::string_view email,
                                          std::string_view password) {
    return Shielded("AttachEmail", [&]() -> Result<UserInfo> {
        using R = Result<UserInfo>;
        if (who.userId.empty()) return R::Fail("permission denied: sign in to change your account");
        if (Status status = Accounts::CheckEmail(email); !status.Ok()) return R::Fail(status.error);
        if (Status status = Accounts::CheckPassword(password); !status.Ok()) return R::Fail(status.error);
        // `attempt` and `hash` are filled only for accounts that are not guests, so each later use
        // of them stands behind a test of `guest`.
        SignInAttempt attempt;
        std::optional<std::string> hash;
        // Kept from the first stage to tell at the end whether the address really changed.
        std::string oldEmailKey;
        bool guest = false;
        {
            Guard lock(*impl);
            Result<UserInfo> user = impl->accounts.User(who.userId);
            if (!user.Ok()) return R::Fail(user.error);
            oldEmailKey = Accounts::EmailKey(user.value.email);
            Result<bool> anonymous = impl->accounts.IsAnonymous(who.userId);
            if (!anonymous.Ok()) return R::Fail(anonymous.error);
            // A guest has no password to prove; its id token is all it has.
            guest = anonymous.value;
            if (!guest) {
                // The caller is signed in: a device of the account's own, which others' failures do not hold up.
                attempt = SignInAttempt{oldEmailKey.substr(0, 320), "", "signed in " + who.userId};
                if (const int64_t wait = impl->signIns.WaitFor(attempt, impl->Now()); wait > 0) {
                    return R::Fail(TooManySignIns(wait));
                }
                Result<std::optional<std::string>> stored = impl->accounts.PasswordHashOf(who.userId);
                if (!stored.Ok()) return R::Fail(stored.error);
                if (!stored.value) return R::Fail(noPassword);
                // From here on an account that is no guest has a hash. The check outside the lock
                // dereferences it without asking again.
                hash = std::move(stored.value);
            }
            // Refuses a taken e-mail before the slow hashing. The caller's own e-mail passes, so
            // giving the present address again changes just the password.
            Result<std::optional<std::string>> owner = impl->accounts.IdForEmail(Accounts::EmailKey(email));
            if (!owner.Ok()) return R::Fail(owner.error);
            if (owner.value && *owner.value != who.userId) return R::Fail(emailTaken);
        }
        // Both hash checks are slow on purpose; they run outside the lock.
        if (!guest && (currentPassword.size() > 1024 || !VerifyPassword(*hash, currentPassword))) {
            // The lock was released when the block above ended, and the throttle's state is
            // shared, so counting the failure needs it again.
            Guard lock(*impl);
            impl->signIns.Failed(attempt, impl->Now());
            return R::Fail(wrongLogin);
        }
        Result<std::string> newHash = HashPassword(password, impl->options.passwordCost);
        if (!newHash.Ok()) return R::Fail(newHash.error);
        Guard lock(*impl);
        // The current password was right, which counts even if the e-mail turns out to be taken
        // below.
        if (!guest) impl->signIns.Succeeded(attempt, impl->Now());
        Transaction transaction(*impl->store);
        if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
        // Another account may have taken the e-mail while the lock was free for hashing, so the
        // owner is looked up again inside the transaction that writes.
        Result<std::optional<std::string>> owner = impl->accounts.IdForEmail(Accounts::EmailKey(email));
        if (!owner.Ok()) return R::Fail(owner.error);
        if (owner.value && *owner.value != who.userId) return R::Fail(emailTaken);
        if (Status status = impl->accounts.ChangeLogin(who.userId, std::string(email), newHash.value); !status.Ok()) {
            return R::Fail(status.error);
        }
        if (Status status = impl->accounts.SetPassword(who.userId, newHash.value, impl->Now()); !status.Ok()) {
            return R::Fail(status.error);
        }
        // Compares keys and not the text as typed: a new spelling with the same key keeps the
        // verified mark. A different address loses it, because the mark was earned by the old one.
        if (Accounts::EmailKey(email) != oldEmailKey) {
            if (Status status = impl->mail.ForgetVerified(who.userId); !status.Ok()) return R::Fail(status.error);
        }
        // Read inside the transaction, after the changes, so the caller gets the new e-mail; if
        // the read fails, nothing is committed.
        R user = impl->accounts.User(who.userId);
        if (!user.Ok()) return user;
        if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
        return user;
    });
}

Result<std::vector<UserInfo>> BackendCore::ListAccounts(const Identity& who) {
    return Shielded("ListAccounts", [&]() -> Result<std::vector<UserInfo>> {
        if (!who.admin) return Result<std::vector<UserInfo>>::Fail("permission denied: only the admin lists accounts");
        Guard lock(*impl);
        return impl->accounts.List();
    });
}

Status BackendCore::SetRole(const Identity& who, std::string_view userId, std::string_view role) {
    return Shielded("SetRole", [&]() -> Status {
        if (!who.admin) return Status::Fail("permission denied: only the admin sets roles");
        // The match is exact and case counts: "Admin" is refused. Checking here keeps other texts
        // from being stored as a role.
        if (role != "player" && role != "reviewer" && role != "admin") {
            return Status::Fail("role must be player, reviewer or admin");
        }
        Guard lock(*impl);
        // Read only for its error, so that an id without an account is reported instead of passed
        // on to SetRole.
        Result<UserInfo> user = impl->accounts.User(std::string(userId));
        if (!user.Ok()) return Status::Fail(user.error);
        return impl->accounts.SetRole(std::string(userId), std::string(role));
    });
}

// The core's options share ownership of the verifier, so the reference holds while the core lives.
SocialVerifier& BackendCore::Social() { return *impl->options.socialVerifier; }

// Makes a code, writes a mail around it and puts the mail into the outbox. The returned user is
// the account as read before, since sending verifies nothing yet; that happens in ConfirmEmail.
Result<UserInfo> BackendCore::SendEmailVerification(const Identity& who, std::string_view link) {
    using R = Result<UserInfo>;
    if (who.userId.empty()) return R::Fail("permission denied: sign in to verify an e-mail address");
    Guard lock(*impl);
    Result<UserInfo> user = impl->accounts.User(who.userId);
    if (!user.Ok()) return user;
    if (user.value.email.empty()) return R::Fail("the account has no e-mail address to verify");
    // Code and mail are committed together: a code stored alone would never reach its owner, and a
    // mail stored alone would carry a code that ConfirmEmail refuses.
    Transaction transaction(*impl->store);
    if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
    // Three days: 3 * 24 * 3600 = 259200 seconds.
    constexpr int64_t codeSeconds = 3 * 24 * 3600;
    Result<std::string> code = impl->mail.NewVerificationCode(who.userId, impl->Now(), codeSeconds);
    if (!code.Ok()) return R::Fail(code.error);
    Mail mail;
    mail.to = user.value.email;
    mail.subject = "Verify your e-mail for Meal Village";
    // The code follows the link with nothing between, so the caller's text must end exactly where
    // the code belongs: "code=" and a code "abc" give "code=abc".
    mail.body = "Follow this link to verify your e-mail address:\n" + std::string(link) + code.value +
                "\nIf you did not ask for this, ignore this mail.\n";
    mail.time = impl->Now();
    if (Status status = impl->mail.Send(mail); !status.Ok()) return R::Fail(status.error);
    if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
    return user;
}

// Needs no signed-in caller, because the code itself leads to the account. An empty or overlong
// code gets the same answer as an unknown one, without a look into the database.
Result<UserInfo> BackendCore::ConfirmEmail(std::string_view code) {
    using R = Result<UserInfo>;
    if (code.empty() || code.size() > 256) return R::Fail("the verification code is unknown, used or expired");
    Guard lock(*impl);
    Transaction transaction(*impl->store);
    if (!transaction.Started().Ok()) return R::Fail(transaction.Started().error);
    // The code is spent in the same transaction that marks the address verified. If a later step
    // fails, the spending is not committed, so the owner can try the code again.
    Result<std::optional<std::string>> account = impl->mail.UseVerificationCode(std::string(code), impl->Now());
    if (!account.Ok()) return R::Fail(account.error);
    if (!account.value) return R::Fail("the verification code is unknown, used or expired");
    Result<UserInfo> user = impl->accounts.User(*account.value);
    if (!user.Ok()) return user;
    if (Status status = impl->mail.MarkVerified(*account.value, impl->Now()); !status.Ok())
        return R::Fail(status.error);
    if (Status status = transaction.Commit(); !status.Ok()) return R::Fail(status.error);
    return user;
}

// An anonymous caller gets a plain false here, where AccountOf and SendEmailVerification answer
// with an error.
Result<bool> BackendCore::EmailVerified(const Identity& who) {
    if (who.userId.empty()) return Result<bool>::Of(false);
    Guard lock(*impl);
    return impl->mail.Verified(who.userId);
}

// Restricted to the admin because the mails hold one-time codes in clear text, and whoever reads
// such a code can use it in ConfirmEmail.
Result<std::vector<Mail>> BackendCore::Outbox(const Identity& who) {
    if (!who.admin) return Result<std::vector<Mail>>::Fail("permission denied: only the admin reads the outbox");
    Guard lock(*impl);
    return impl->mail.Outbox();
}

}  // namespace Core
