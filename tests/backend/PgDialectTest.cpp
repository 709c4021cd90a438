// The PostgreSQL form of the core's SQLite statements.
#include <gtest/gtest.h>

#include "core/PgDialect.h"

namespace {

TEST(PgDialect, ParametersAreNumberedOutsideQuotedText) {
    struct Case {
        const char* sqlite;
        const char* postgres;
    };
    // The number is kept, so ?2 ahead of ?1 needs no reordering. Text in single or double quotes
    // stays as it is, and so does a bare question mark without a number.
    for (const Case& c :
         {Case{"SELECT value FROM nodes WHERE path = ?1", "SELECT value FROM nodes WHERE path = $1"},
          Case{"UPDATE accounts SET role = ?2 WHERE id = ?1", "UPDATE accounts SET role = $2 WHERE id = $1"},
          Case{"SELECT '?1', \"a?2\" FROM t WHERE x = ?3", "SELECT '?1', \"a?2\" FROM t WHERE x = $3"},
          Case{"SELECT 1 WHERE ? IS NULL", "SELECT 1 WHERE ? IS NULL"}}) {
        SCOPED_TRACE(c.sqlite);
        const Core::Result<Core::PgForm> form = Core::PostgresFormOf(c.sqlite);
        ASSERT_TRUE(form.Ok()) << form.error;
        EXPECT_EQ(form.value.sql, c.postgres);
        // None of these statements needs a lock taken before it.
        EXPECT_TRUE(form.value.lockFirst.empty());
    }
}

TEST(PgDialect, StatementsOnlySqliteSpeaksAreListedOrRefused) {
    const Core::Result<Core::PgForm> upsert = Core::PostgresFormOf(
        "INSERT OR REPLACE INTO files (name, token, size, owner, created) VALUES (?1, ?2, ?3, ?4, ?5)");
    ASSERT_TRUE(upsert.Ok()) << upsert.error;
    // PostgreSQL needs the conflicting column named, which the SQLite text doesn't give, so the
    // form depends on knowing the table. The table elsewhere below is therefore refused.
    EXPECT_NE(upsert.value.sql.find("ON CONFLICT (name) DO UPDATE"), std::string::npos) << upsert.value.sql;
    for (const char* unknown : {"INSERT OR REPLACE INTO elsewhere (a) VALUES (?1)", "PRAGMA user_version"}) {
        const Core::Result<Core::PgForm> refused = Core::PostgresFormOf(unknown);
        EXPECT_FALSE(refused.Ok()) << unknown;
        EXPECT_NE(refused.error.find(unknown), std::string::npos) << "the error names the statement: " << refused.error;
    }
    // A read that decides a write waits for whoever holds the same thing.
    const Core::Result<Core::PgForm> taken = Core::PostgresFormOf("SELECT id FROM accounts WHERE email_key = ?1");
    ASSERT_TRUE(taken.Ok());
    // The lock is a statement of its own, to be run before the read. An advisory transaction lock
    // is held until the transaction ends, so it covers the write that follows, even when no row
    // matches yet.
    EXPECT_NE(taken.value.lockFirst.find("pg_advisory_xact_lock"), std::string::npos);
    EXPECT_EQ(taken.value.lockParams, 1);
}

}  // namespace
