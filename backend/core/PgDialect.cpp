/*
 * Turns a statement written for SQLite into a PgForm that PostgreSQL can run. PostgresFormOf looks
 * the exact text up in a fixed table of statements that need other SQL or a lock, then refuses
 * text with words only SQLite knows, and otherwise just renumbers the parameters. The lookup
 * compares characters, so a listed statement whose text changes by even one space at its caller no
 * longer finds its entry and takes the general path.
 */
#include "core/PgDialect.h"

#include <map>

namespace Core {
namespace {

// The key is an SQL expression, not a value: pgLockEmail with "$1::text" gives "SELECT
// pg_advisory_xact_lock(1297481732, hashtext($1::text))". Keys whose hashes collide share a lock,
// which costs waiting but not correctness. The lock ends with the transaction.
std::string Lock(PgLockClass lockClass, const std::string& key) {
    return "SELECT pg_advisory_xact_lock(" + std::to_string(static_cast<int>(lockClass)) + ", hashtext(" + key + "))";
}

// One entry of the table. lockParams tells how many of the leading bound values lockFirst uses,
// since the server wants exactly as many values as the statement has; an empty lockFirst means no
// lock.
struct Listed {
    const char* sql;
    std::string lockFirst;
    int lockParams;
};

// Upserts name their conflict columns, as PostgreSQL requires. Reads that decide whether a row
// will be made take an advisory lock, because FOR UPDATE can lock only rows that exist already;
// reads of a row that must be there use FOR UPDATE, so a second transaction waits and then sees
// the row as the first one left it.
const std::map<std::string_view, Listed>& ListedForms() {
    // Built on the first call and constant afterwards. Keys and SQL are literals, so the views and
    // pointers stay valid.
    static const std::map<std::string_view, Listed> forms = {
        {"INSERT INTO nodes (path, value) VALUES (?1, ?2) ON CONFLICT (path) DO UPDATE SET value = excluded.value",
         {"INSERT INTO nodes (path, value) VALUES ($1, $2) ON CONFLICT (path) DO UPDATE SET value = EXCLUDED.value", "",
          0}},
        {"INSERT OR REPLACE INTO files (name, token, size, owner, created) VALUES (?1, ?2, ?3, ?4, ?5)",
         {"INSERT INTO files (name, token, size, owner, created) VALUES ($1, $2, $3, $4, $5) ON CONFLICT (name) DO "
          "UPDATE SET token = EXCLUDED.token, size = EXCLUDED.size, owner = EXCLUDED.owner, created = EXCLUDED.created",
          "", 0}},
        {"INSERT OR REPLACE INTO push_registrations (installation, user_id, token, updated) VALUES (?1, ?2, ?3, ?4)",
         {"INSERT INTO push_registrations (installation, user_id, token, updated) VALUES ($1, $2, $3, $4) ON CONFLICT "
          "(installation, user_id) DO UPDATE SET token = EXCLUDED.token, updated = EXCLUDED.updated",
          "", 0}},
        {"INSERT OR REPLACE INTO verified_emails (account_id, verified) VALUES (?1, ?2)",
         {"INSERT INTO verified_emails (account_id, verified) VALUES ($1, $2) ON CONFLICT (account_id) DO UPDATE SET "
          "verified = EXCLUDED.verified",
          "", 0}},
        // An e-mail is checked for being taken, then the account made: one creator at a time per address.
        {"SELECT id FROM accounts WHERE email_key = ?1",
         {"SELECT id FROM accounts WHERE email_key = $1", Lock(pgLockEmail, "$1::text"), 1}},
        {"SELECT account_id FROM social_links WHERE provider = ?1 AND subject = ?2",
         {"SELECT account_id FROM social_links WHERE provider = $1 AND subject = $2",
          Lock(pgLockSocial, "$1::text || '/' || $2::text"), 2}},
        {"SELECT token FROM push_registrations WHERE installation = ?1 AND user_id = ?2",
         {"SELECT token FROM push_registrations WHERE installation = $1 AND user_id = $2",
          Lock(pgLockInstallation, "$1::text || '/' || $2::text"), 2}},
        // Queueing and taking a token's messages exclude each other, so a message queued while
        // another connection takes the others is neither taken twice nor deleted untaken.
        {"SELECT 1 FROM push_registrations WHERE token = ?1",
         {"SELECT 1 FROM push_registrations WHERE token = $1", Lock(pgLockPushToken, "$1::text"), 1}},
        {"SELECT message FROM push_messages WHERE token = ?1 ORDER BY id",
         {"SELECT message FROM push_messages WHERE token = $1 ORDER BY id", Lock(pgLockPushToken, "$1::text"), 1}},
        {"INSERT OR REPLACE INTO file_details (name, details) VALUES (?1, ?2)",
         {"INSERT INTO file_details (name, details) VALUES ($1, $2) ON CONFLICT (name) DO UPDATE SET details = "
          "excluded.details",
          "", 0}},
        // A renewal also gives the refresh token a new life: one connection at a time does it.
        {"SELECT account_id, refresh_expires FROM sessions WHERE refresh_hash = ?1",
         {"SELECT account_id, refresh_expires FROM sessions WHERE refresh_hash = $1 FOR UPDATE", "", 0}},
        {"SELECT account_id, expires FROM email_codes WHERE code_hash = ?1",
         {"SELECT account_id, expires FROM email_codes WHERE code_hash = $1 FOR UPDATE", "", 0}},
        // A sign-out tells the other servers, whose streams with that token end too.
        {"DELETE FROM sessions WHERE token_hash = ?1",
         {"WITH ended AS (DELETE FROM sessions WHERE token_hash = $1 RETURNING 1) "
          "SELECT pg_notify('mv_accounts', '') FROM ended",
          "", 0}},
        // The schema has these tables from its first version.
        {"CREATE TABLE IF NOT EXISTS outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, recipient TEXT NOT NULL, "
         "subject TEXT NOT NULL, body TEXT NOT NULL, created INTEGER NOT NULL);"
         "CREATE TABLE IF NOT EXISTS email_codes (code_hash TEXT PRIMARY KEY, account_id TEXT NOT NULL, "
         "expires INTEGER NOT NULL);"
         "CREATE TABLE IF NOT EXISTS verified_emails (account_id TEXT PRIMARY KEY, verified INTEGER NOT NULL);",
         {"SELECT 1", "", 0}},
    };
    return forms;
}

// ?N becomes $N outside quoted text.
std::string Numbered(std::string_view sql) {
    std::string out;
    // Zero outside quotes, else the character that ends the quoted text. A doubled quote closes
    // and opens again at once, which leaves the state right. "a = ?1 AND b = '?2'" becomes "a = $1
    // AND b = '?2'".
    char quote = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
            // Only the question mark is replaced; the digits are copied by the next passes, so ?12
            // becomes $12.
            out += '$';
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

Result<PgForm> PostgresFormOf(std::string_view sqliteSql) {
    if (const auto listed = ListedForms().find(sqliteSql); listed != ListedForms().end()) {
        return Result<PgForm>::Of(PgForm{listed->second.sql, listed->second.lockFirst, listed->second.lockParams});
    }
    // Comes after the lookup because listed statements contain these words themselves. An unlisted
    // INSERT OR statement thus fails here with its own text, before anything reaches the server.
    for (std::string_view sqliteOnly : {"INSERT OR ", "PRAGMA", "AUTOINCREMENT", "sqlite_", "WITHOUT ROWID"}) {
        if (sqliteSql.find(sqliteOnly) != std::string_view::npos) {
            return Result<PgForm>::Fail("database error: no PostgreSQL form for the statement " +
                                        std::string(sqliteSql));
        }
    }
    // This form takes no lock, so a read that a later write depends on needs an entry in the
    // table.
    return Result<PgForm>::Of(PgForm{Numbered(sqliteSql), "", 0});
}

}  // namespace Core
