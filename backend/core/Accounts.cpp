/*
 * Keeps accounts, sessions and social links in SQL tables and turns an id token into an Identity.
 * StartSession makes a session with an id token and a refresh token; Refresh gives further id
 * tokens, stored in refreshed_tokens and tied to their session by the refresh token's digest.
 * Authenticate searches both tables and may remember its answers in known, but only while
 * KeepSessionsWhile has set a version. Methods that start, refresh or end sessions or change a
 * role call ForgetSessions first, so that no outdated identity answers. Tokens are stored and
 * looked up only as digests.
 */
#include "core/Accounts.h"

#include <algorithm>

#include "common/Utf8.h"
#include "core/Secrets.h"

namespace Core {
namespace {

// Returns a view into the caller's text, which must outlive it. Text made of blanks alone gives an
// empty view.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Authenticate and Refresh give this same message for unknown and for expired tokens, so a caller
// cannot tell the two apart.
const Status expiredSession = Status::Fail("the session has expired or was signed out; sign in again");

}  // namespace

// Checks the form of the trimmed text only; whether the address exists is not asked. The tests
// build on each other: text that passed the first ones is neither empty nor too long, is valid
// UTF-8 and has no inner blanks when the @ is looked for. The trimmed text is not handed back.
Status Accounts::CheckEmail(std::string_view email) {
    const std::string_view trimmed = Trim(email);
    if (trimmed.empty()) return Status::Fail("enter an e-mail address");
    if (trimmed.size() > 254) return Status::Fail("the e-mail address is too long");
    if (!Common::IsValidUtf8(trimmed)) return Status::Fail("the e-mail address is not valid UTF-8 text");
    // The unsigned type matters: where char is signed, the bytes of a non-ASCII letter would be
    // negative and would pass for control characters.
    for (unsigned char c : trimmed) {
        if (c <= 0x20 || c == 0x7f) return Status::Fail("the e-mail address may not contain blanks");
    }
    const size_t at = trimmed.find('@');
    // Position 0 refuses @example.com, which has no name, and the second search refuses a@b@c.
    if (at == std::string_view::npos || at == 0 || trimmed.find('@', at + 1) != std::string_view::npos) {
        return Status::Fail("the e-mail address needs one @ between a name and a domain");
    }
    const std::string_view domain = trimmed.substr(at + 1);
    const size_t dot = domain.find('.');
    // Refuses a@localhost for having no dot, a@.com for a leading one and a@example. for a
    // trailing one. The last character is asked for only once a dot was found, so the domain
    // cannot be empty there.
    if (dot == std::string_view::npos || dot == 0 || domain.back() == '.') {
        return Status::Fail("the e-mail address needs a domain such as example.com");
    }
    return Status::Success();
}

// The minimum counts characters and the maximum counts bytes: six letters of two bytes each are
// enough, at 12 bytes. The text is not trimmed, so blanks at either end belong to the password.
Status Accounts::CheckPassword(std::string_view password) {
    if (Common::Utf8Length(password) < 6) return Status::Fail("the password must have at least 6 characters");
    if (password.size() > 1024) return Status::Fail("the password is too long (at most 1024 bytes)");
    if (!Common::IsValidUtf8(password)) return Status::Fail("the password is not valid UTF-8 text");
    return Status::Success();
}

std::string Accounts::EmailKey(std::string_view email) {
    std::string key(Trim(email));
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

// The answer can be outdated by the time an account is inserted; the UNIQUE key in the table is
// what decides then.
Result<bool> Accounts::EmailTaken(const std::string& emailKey) {
    Result<std::optional<std::string>> id = IdForEmail(emailKey);
    if (!id.Ok()) return Result<bool>::Fail(id.error);
    return Result<bool>::Of(id.value.has_value());
}

// The e-mail is stored as given, next to the key derived from it for lookups. The role is not
// named in the statement, so it is left to the column's default.
Status Accounts::Insert(const std::string& id, const std::string& email, const std::optional<std::string>& passwordHash,
                        const std::string& displayName, const std::string& photoUrl, int64_t now) {
    Result<Statement*> statement = store.Prepare(
        "INSERT INTO accounts (id, email, email_key, password_hash, display_name, photo_url, created) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!statement.Ok()) return Status::Fail(statement.error);
    Statement& insert = *statement.value;
    insert.Bind(1, id).Bind(2, email);
    // Accounts without an e-mail (some social logins) leave the key NULL, which UNIQUE allows repeatedly.
    const std::string key = EmailKey(email);
    if (key.empty())
        insert.BindNull(3);
    else
        insert.Bind(3, key);
    // NULL is how the other methods recognise an account without a password: LoginFor finds no
    // login for it, and IsAnonymous requires it.
    if (passwordHash)
        insert.Bind(4, *passwordHash);
    else
        insert.BindNull(4);
    insert.Bind(5, displayName).Bind(6, photoUrl).Bind(7, now);
    return insert.Run();
}

// An unknown e-mail and an account without a password both give nullopt, so the caller treats them
// alike.
Result<std::optional<PasswordLogin>> Accounts::LoginFor(const std::string& emailKey) {
    using R = Result<std::optional<PasswordLogin>>;
    Result<Statement*> statement = store.Prepare("SELECT id, password_hash FROM accounts WHERE email_key = ?1");
    if (!statement.Ok()) return R::Fail(statement.error);
    Statement& select = *statement.value;
    select.Bind(1, emailKey);
    Result<bool> row = select.Step();
    if (!row.Ok()) return R::Fail(row.error);
    if (!row.value || select.IsNull(1)) return R::Of(std::nullopt);
    return R::Of(PasswordLogin{select.Text(0), select.Text(1)});
}

// Unlike LoginFor, this also finds accounts that have no password, which EmailTaken relies on.
Result<std::optional<std::string>> Accounts::IdForEmail(const std::string& emailKey) {
    using R = Result<std::optional<std::string>>;
    Result<Statement*> statement = store.Prepare("SELECT id FROM accounts WHERE email_key = ?1");
    if (!statement.Ok()) return R::Fail(statement.error);
    Statement& select = *statement.value;
    select.Bind(1, emailKey);
    Result<bool> row = select.Step();
    if (!row.Ok()) return R::Fail(row.error);
    if (!row.value) return R::Of(std::nullopt);
    return R::Of(select.Text(0));
}

// The account is looked up before anything is written, so an unknown id leaves no session behind.
// The new session joins the account's others; none of them is ended.
Result<Session> Accounts::StartSession(const std::string& userId, int64_t now) {
    ForgetSessions();  // the expired ones go below
    Result<UserInfo> user = User(userId);
    if (!user.Ok()) return Result<Session>::Fail(user.error);
    // Sessions are pruned by refresh_expires and not by expires: Refresh still needs the row after
    // its first id token has run out.
    for (const char* sql :
         {"DELETE FROM sessions WHERE refresh_expires < ?1", "DELETE FROM refreshed_tokens WHERE expires < ?1"}) {
        Result<Statement*> prune = store.Prepare(sql);
        if (!prune.Ok()) return Result<Session>::Fail(prune.error);
        if (Status status = prune.value->Bind(1, now).Run(); !status.Ok()) return Result<Session>::Fail(status.error);
    }

    Session session;
    session.user = std::move(user.value);
    // The plain tokens leave only in the returned Session. The table receives their digests, so a
    // lost token cannot be read back.
    session.idToken = RandomToken();
    session.refreshToken = RandomToken();
    session.expires = now + sessionSeconds;
    Result<Statement*> statement = store.Prepare(
        "INSERT INTO sessions (token_hash, refresh_hash, account_id, expires, refresh_expires) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!statement.Ok()) return Result<Session>::Fail(statement.error);
    Status status = statement.value->Bind(1, TokenDigest(session.idToken))
                        .Bind(2, TokenDigest(session.refreshToken))
                        .Bind(3, userId)
                        .Bind(4, session.expires)
                        .Bind(5, now + refreshSeconds)
                        .Run();
    if (!status.Ok()) return Result<Session>::Fail(status.error);
    // Creates the account_times row at the first login and afterwards changes last_login alone,
    // leaving the other times as they were.
    Result<Statement*> login = store.Prepare(
        "INSERT INTO account_times (account_id, last_login) VALUES (?1, ?2) "
        "ON CONFLICT (account_id) DO UPDATE SET last_login = excluded.last_login");
    if (!login.Ok()) return Result<Session>::Fail(login.error);
    if (Status marked = login.value->Bind(1, userId).Bind(2, now).Run(); !marked.Ok())
        return Result<Session>::Fail(marked.error);
    return Result<Session>::Of(std::move(session));
}

// Finds the session behind either kind of id token: the one StartSession gave or one from Refresh.
// Expiry is not tested, so a token that has run out can still sign its session out as long as its
// row exists.
Result<std::optional<std::string>> Accounts::RefreshDigestOf(std::string_view idToken) {
    using R = Result<std::optional<std::string>>;
    const std::string digest = TokenDigest(idToken);
    for (const char* sql : {"SELECT refresh_hash FROM sessions WHERE token_hash = ?1",
                            "SELECT refresh_hash FROM refreshed_tokens WHERE token_hash = ?1"}) {
        Result<Statement*> select = store.Prepare(sql);
        if (!select.Ok()) return R::Fail(select.error);
        select.value->Bind(1, digest);
        Result<bool> row = select.value->Step();
        if (!row.Ok()) return R::Fail(row.error);
        if (row.value) return R::Of(select.value->Text(0));
    }
    return R::Of(std::nullopt);
}

// Takes the digest and not the token itself. The refreshed id tokens are deleted before the
// session is looked up, so they go even if its row is missing. No session with that digest is a
// success, which makes ending one twice no error.
Status Accounts::EndSessionByRefresh(const std::string& refreshDigest) {
    ForgetSessions();
    Result<Statement*> given = store.Prepare("DELETE FROM refreshed_tokens WHERE refresh_hash = ?1");
    if (!given.Ok()) return Status::Fail(given.error);
    if (Status status = given.value->Bind(1, refreshDigest).Run(); !status.Ok()) return status;
    Result<Statement*> select = store.Prepare("SELECT token_hash FROM sessions WHERE refresh_hash = ?1");
    if (!select.Ok()) return Status::Fail(select.error);
    select.value->Bind(1, refreshDigest);
    Result<bool> row = select.value->Step();
    if (!row.Ok()) return Status::Fail(row.error);
    if (!row.value) return Status::Success();
    const std::string tokenDigest = select.value->Text(0);
    // By the id token's digest: on PostgreSQL this form also tells the other servers.
    Result<Statement*> remove = store.Prepare("DELETE FROM sessions WHERE token_hash = ?1");
    if (!remove.Ok()) return Status::Fail(remove.error);
    return remove.value->Bind(1, tokenDigest).Run();
}

// Ends the whole session and not just the one token: the other id tokens given under the same
// refresh token stop working too. An unknown token is a success, as there is nothing to end.
Status Accounts::EndSession(std::string_view idToken) {
    Result<std::optional<std::string>> refresh = RefreshDigestOf(idToken);
    if (!refresh.Ok()) return Status::Fail(refresh.error);
    if (!refresh.value) return Status::Success();
    return EndSessionByRefresh(*refresh.value);
}

// Ends the sessions one at a time through EndSessionByRefresh, so each is deleted by its id
// token's digest, as that method requires. An account without sessions still gets its valid_since
// mark.
Status Accounts::EndSessionsOf(const std::string& id, int64_t now) {
    ForgetSessions();
    // The digests are gathered in full first, because ending a session deletes rows from the table
    // this query is stepping through.
    std::vector<std::string> refreshDigests;
    {
        Result<Statement*> select = store.Prepare("SELECT refresh_hash FROM sessions WHERE account_id = ?1");
        if (!select.Ok()) return Status::Fail(select.error);
        select.value->Bind(1, id);
        while (true) {
            Result<bool> row = select.value->Step();
            if (!row.Ok()) return Status::Fail(row.error);
            if (!row.value) break;
            refreshDigests.push_back(select.value->Text(0));
        }
    }
    for (const std::string& digest : refreshDigests) {
        if (Status status = EndSessionByRefresh(digest); !status.Ok()) return status;
    }
    // Catches refreshed tokens whose session row is gone already, which the loop over sessions
    // cannot reach.
    Result<Statement*> stray = store.Prepare("DELETE FROM refreshed_tokens WHERE account_id = ?1");
    if (!stray.Ok()) return Status::Fail(stray.error);
    if (Status status = stray.value->Bind(1, id).Run(); !status.Ok()) return status;
    // Sets the mark to now, which Times returns as validSince; the account's other times are kept.
    Result<Statement*> mark = store.Prepare(
        "INSERT INTO account_times (account_id, valid_since) VALUES (?1, ?2) "
        "ON CONFLICT (account_id) DO UPDATE SET valid_since = excluded.valid_since");
    if (!mark.Ok()) return Status::Fail(mark.error);
    return mark.value->Bind(1, id).Bind(2, now).Run();
}

// No token at all is a valid anonymous visitor, while a token that is unknown or expired is an
// error, so a client with a stale one is told to sign in again and not quietly treated as a guest.
Result<Identity> Accounts::Authenticate(std::string_view idToken, int64_t now) {
    using R = Result<Identity>;
    if (idToken.empty()) return R::Of(Identity::Anonymous());
    const std::string digest = TokenDigest(idToken);
    if (knownVersion) {
        if (const auto found = known.find(digest); found != known.end()) {
            // Expiry is tested on each use of the memory, so a remembered identity does not
            // outlast its token. A token whose expiry equals now counts as expired.
            if (found->second.expires <= now) return R::Fail(expiredSession.error);
            return R::Of(found->second.identity);
        }
    }
    // Most tokens are a session's first; the others were given by its refresh token, and
    // live while that session does.
    for (const char* sql :
         {"SELECT s.account_id, s.expires, a.role FROM sessions s JOIN accounts a ON a.id = s.account_id "
          "WHERE s.token_hash = ?1",
          "SELECT r.account_id, r.expires, a.role FROM refreshed_tokens r "
          "JOIN sessions s ON s.refresh_hash = r.refresh_hash JOIN accounts a ON a.id = r.account_id "
          "WHERE r.token_hash = ?1"}) {
        Result<Statement*> statement = store.Prepare(sql);
        if (!statement.Ok()) return R::Fail(statement.error);
        Statement& select = *statement.value;
        select.Bind(1, digest);
        Result<bool> row = select.Step();
        if (!row.Ok()) return R::Fail(row.error);
        // Not found among the first tokens, so the query on refreshed_tokens gets its turn. A row
        // that is found settles the answer either way.
        if (!row.value) continue;
        if (select.Int(1) <= now) return R::Fail(expiredSession.error);
        Identity identity = Identity::User(select.Text(0));
        // Other role texts leave both flags false, which makes a plain player, and no role sets
        // both.
        identity.reviewer = select.Text(2) == "reviewer";
        identity.admin = select.Text(2) == "admin";
        // Bounded: a flood of sessions starts the memory over rather than growing it.
        constexpr size_t mostKnown = 100000;
        // Only a live token reaches this point, so failures are not remembered and are looked up
        // anew each time.
        if (knownVersion) {
            if (known.size() >= mostKnown) known.clear();
            known.insert_or_assign(digest, KnownSession{identity, select.Int(1)});
        }
        return R::Of(std::move(identity));
    }
    return R::Fail(expiredSession.error);
}

// The memory lasts as long as the caller reports the same version: 7 followed by 7 keeps it, 7
// followed by 8 starts it over. An empty version switches it off, and Authenticate then asks the
// store each time.
void Accounts::KeepSessionsWhile(std::optional<int64_t> version) {
    if (version != knownVersion) ForgetSessions();
    knownVersion = version;
}

// Returns the stored expiry even when it has passed, leaving the comparison to the caller. As in
// Authenticate, a refreshed token counts only while its session's row exists; otherwise the answer
// is nullopt.
Result<std::optional<int64_t>> Accounts::SessionExpires(std::string_view idToken) {
    using R = Result<std::optional<int64_t>>;
    const std::string digest = TokenDigest(idToken);
    for (const char* sql :
         {"SELECT expires FROM sessions WHERE token_hash = ?1",
          "SELECT r.expires FROM refreshed_tokens r JOIN sessions s ON s.refresh_hash = r.refresh_hash "
          "WHERE r.token_hash = ?1"}) {
        Result<Statement*> statement = store.Prepare(sql);
        if (!statement.Ok()) return R::Fail(statement.error);
        statement.value->Bind(1, digest);
        Result<bool> row = statement.value->Step();
        if (!row.Ok()) return R::Fail(row.error);
        if (row.value) return R::Of(statement.value->Int(0));
    }
    return R::Of(std::nullopt);
}

// The new id token gets a row of its own in refreshed_tokens and does not replace token_hash in
// the session, which is what keeps the earlier tokens working.
Result<Session> Accounts::Refresh(std::string_view refreshToken, int64_t now) {
    ForgetSessions();  // the expired tokens given before go below
    using R = Result<Session>;
    Result<Statement*> statement =
        store.Prepare("SELECT account_id, refresh_expires FROM sessions WHERE refresh_hash = ?1");
    if (!statement.Ok()) return R::Fail(statement.error);
    Statement& select = *statement.value;
    const std::string digest = TokenDigest(refreshToken);
    select.Bind(1, digest);
    Result<bool> row = select.Step();
    if (!row.Ok()) return R::Fail(row.error);
    // Unlike in StartSession's pruning, a session whose refresh_expires equals now is refused
    // already. The column is read only if there is a row.
    if (!row.value || select.Int(1) <= now) return R::Fail(expiredSession.error);
    const std::string userId = select.Text(0);
    // The refresh token stays, and so do the id tokens it gave before: two tabs or devices
    // sharing it do not sign each other out. Each use gives it a full life again, so a game
    // left running keeps its session; one unused for that long ends.
    Result<UserInfo> user = User(userId);
    if (!user.Ok()) return R::Fail(user.error);
    // Counted from now and not from the old end: with a refreshSeconds of 100, a session started
    // at 0 and refreshed at 50 ends at 150.
    Result<Statement*> extend = store.Prepare("UPDATE sessions SET refresh_expires = ?2 WHERE refresh_hash = ?1");
    if (!extend.Ok()) return R::Fail(extend.error);
    if (Status status = extend.value->Bind(1, digest).Bind(2, now + refreshSeconds).Run(); !status.Ok()) {
        return R::Fail(status.error);
    }
    Result<Statement*> prune = store.Prepare("DELETE FROM refreshed_tokens WHERE expires < ?1");
    if (!prune.Ok()) return R::Fail(prune.error);
    if (Status status = prune.value->Bind(1, now).Run(); !status.Ok()) return R::Fail(status.error);
    Session session;
    session.user = std::move(user.value);
    session.idToken = RandomToken();
    // The caller gets back the token it sent, since the store holds only the digest.
    session.refreshToken = std::string(refreshToken);
    session.expires = now + sessionSeconds;
    Result<Statement*> insert = store.Prepare(
        "INSERT INTO refreshed_tokens (token_hash, refresh_hash, account_id, expires) VALUES (?1, ?2, ?3, ?4)");
    if (!insert.Ok()) return R::Fail(insert.error);
    if (Status status = insert.value->Bind(1, TokenDigest(session.idToken))
                            .Bind(2, digest)
                            .Bind(3, userId)
                            .Bind(4, session.expires)
                            .Run();
        !status.Ok()) {
        return R::Fail(status.error);
    }
    return R::Of(std::move(session));
}

// Applies the same test as Refresh but changes nothing: the session is not extended and no id
// token is given. Unknown and expired tokens give nullopt here and not an error.
Result<std::optional<std::string>> Accounts::RefreshOwner(std::string_view refreshToken, int64_t now) {
    using R = Result<std::optional<std::string>>;
    Result<Statement*> statement =
        store.Prepare("SELECT account_id, refresh_expires FROM sessions WHERE refresh_hash = ?1");
    if (!statement.Ok()) return R::Fail(statement.error);
    Statement& select = *statement.value;
    select.Bind(1, TokenDigest(refreshToken));
    Result<bool> row = select.Step();
    if (!row.Ok()) return R::Fail(row.error);
    if (!row.value || select.Int(1) <= now) return R::Of(std::nullopt);
    return R::Of(select.Text(0));
}

// Provider and subject are matched together, because two providers may use the same subject text
// for different people.
Result<std::optional<std::string>> Accounts::LinkedAccount(const std::string& provider, const std::string& subject) {
    using R = Result<std::optional<std::string>>;
    Result<Statement*> statement =
        store.Prepare("SELECT account_id FROM social_links WHERE provider = ?1 AND subject = ?2");
    if (!statement.Ok()) return R::Fail(statement.error);
    Statement& select = *statement.value;
    select.Bind(1, provider).Bind(2, subject);
    Result<bool> row = select.Step();
    if (!row.Ok()) return R::Fail(row.error);
    if (!row.value) return R::Of(std::nullopt);
    return R::Of(select.Text(0));
}

// A plain insert without a conflict clause, so an existing link is never moved to another account.
Status Accounts::Link(const std::string& provider, const std::string& subject, const std::string& accountId) {
    Result<Statement*> statement =
        store.Prepare("INSERT INTO social_links (provider, subject, account_id) VALUES (?1, ?2, ?3)");
    if (!statement.Ok()) return Status::Fail(statement.error);
    return statement.value->Bind(1, provider).Bind(2, subject).Bind(3, accountId).Run();
}

// A missing account is an error here and not nullopt, which is what stops StartSession and Refresh
// for an id that is gone.
Result<UserInfo> Accounts::User(const std::string& id) {
    Result<Statement*> statement =
        store.Prepare("SELECT id, email, display_name, photo_url, role FROM accounts WHERE id = ?1");
    if (!statement.Ok()) return Result<UserInfo>::Fail(statement.error);
    Statement& select = *statement.value;
    select.Bind(1, id);
    Result<bool> row = select.Step();
    if (!row.Ok()) return Result<UserInfo>::Fail(row.error);
    if (!row.value) return Result<UserInfo>::Fail("no account with id " + id);
    // UserInfo is filled by position, so the order of the selected columns has to match its
    // fields. List depends on the same order.
    return Result<UserInfo>::Of(
        UserInfo{select.Text(0), select.Text(1), select.Text(2), select.Text(3), select.Text(4)});
}

// The id settles the order of accounts created in the same second, so repeated calls list them
// alike.
Result<std::vector<UserInfo>> Accounts::List() {
    using R = Result<std::vector<UserInfo>>;
    Result<Statement*> statement =
        store.Prepare("SELECT id, email, display_name, photo_url, role FROM accounts ORDER BY created, id");
    if (!statement.Ok()) return R::Fail(statement.error);
    Statement& select = *statement.value;
    std::vector<UserInfo> users;
    while (true) {
        Result<bool> row = select.Step();
        if (!row.Ok()) return R::Fail(row.error);
        if (!row.value) break;
        users.push_back(UserInfo{select.Text(0), select.Text(1), select.Text(2), select.Text(3), select.Text(4)});
    }
    return R::Of(std::move(users));
}

// The text is stored unchecked against a list of roles; Authenticate gives rights only for
// reviewer and admin. Sessions already open follow the change, since the role is read from the
// account and not from the session.
Status Accounts::SetRole(const std::string& id, const std::string& role) {
    ForgetSessions();  // a kept identity carries the role
    Result<Statement*> statement = store.Prepare("UPDATE accounts SET role = ?2 WHERE id = ?1");
    if (!statement.Ok()) return Status::Fail(statement.error);
    return statement.value->Bind(1, id).Bind(2, role).Run();
}

// An unknown id and an account without a password both give nullopt.
Result<std::optional<std::string>> Accounts::PasswordHashOf(const std::string& id) {
    using R = Result<std::optional<std::string>>;
    Result<Statement*> statement = store.Prepare("SELECT password_hash FROM accounts WHERE id = ?1");
    if (!statement.Ok()) return R::Fail(statement.error);
    Statement& select = *statement.value;
    select.Bind(1, id);
    Result<bool> row = select.Step();
    if (!row.Ok()) return R::Fail(row.error);
    if (!row.value || select.IsNull(0)) return R::Of(std::nullopt);
    return R::Of(select.Text(0));
}

// One statement writes the e-mail together with its key, so the two cannot drift apart. The e-mail
// should have passed CheckEmail: unlike Insert, this binds the key as text even when it is empty.
// The update fails if another account already holds the key.
Status Accounts::ChangeLogin(const std::string& id, const std::string& email, const std::string& passwordHash) {
    Result<Statement*> statement =
        store.Prepare("UPDATE accounts SET email = ?2, email_key = ?3, password_hash = ?4 WHERE id = ?1");
    if (!statement.Ok()) return Status::Fail(statement.error);
    return statement.value->Bind(1, id).Bind(2, email).Bind(3, EmailKey(email)).Bind(4, passwordHash).Run();
}

}  // namespace Core
