#pragma once
// Internal: the PostgreSQL form of each statement the core's modules write in SQLite's
// dialect. Most differ only in their parameters ($1 for ?1); the others are listed. Where
// SQLite's one writer at a time made a read-then-write safe, the form takes a lock first, in
// a statement of its own so that the read after it sees what the lock's holder committed.
#include <string>
#include <string_view>

#include "core/Result.h"

namespace Core {

// The lock classes of pg_advisory_xact_lock(class, key), one per kind of thing locked.
enum PgLockClass : int {
    pgLockTree = 0x4D560001,    // the whole tree: shared by every write, exclusive for a seed
    pgLockTop = 0x4D560002,     // a top-level key: shared by record writes, exclusive for its own
    pgLockRecord = 0x4D560003,  // one record, "Top/<key>"
    pgLockEmail = 0x4D560004,
    pgLockSocial = 0x4D560005,
    pgLockInstallation = 0x4D560006,
    pgLockPushToken = 0x4D560007,
    pgLockSchema = 0x4D560008,
};

struct PgForm {
    std::string sql;
    std::string lockFirst;  // run before `sql` inside a transaction, with the first lockParams values
    int lockParams = 0;
    bool binaryResult = false;
};

// An error names the statement that has no PostgreSQL form.
Result<PgForm> PostgresFormOf(std::string_view sqliteSql);

}  // namespace Core
