/*
 * Keeps the data in one SQLite database: opens and upgrades it, caches prepared statements, runs
 * transactions and makes commits durable. Open comes first and marks a new database as created;
 * CreateSchema then makes its tables. A transaction may commit without waiting for the disk, and
 * MakeDurable later flushes the WAL through separate file handles, one flush covering many
 * numbered commits. A failed flush marks the store failed for good, and new transactions are
 * refused from then on. The connection is opened without SQLite's own mutex, so two threads must
 * not use it at once; flushMutex guards only the flushing state.
 */
#include "core/SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/AtomicFile.h"
#include "core/PendingIndex.h"
#include "core/RecordEdits.h"
#include "core/SignInThrottle.h"

namespace Core {
namespace {

// Only new databases run this, so a change here also needs an upgrade step for those that exist.
// UNIQUE in SQLite allows many NULLs, so any number of accounts may have no email_key.
const char* const schemaSql = R"sql(
CREATE TABLE nodes (path TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE accounts (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL,
  email_key TEXT UNIQUE,
  password_hash TEXT,
  display_name TEXT NOT NULL DEFAULT '',
  photo_url TEXT NOT NULL DEFAULT '',
  role TEXT NOT NULL DEFAULT 'player',
  created INTEGER NOT NULL);
CREATE TABLE social_links (
  provider TEXT NOT NULL,
  subject TEXT NOT NULL,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  PRIMARY KEY (provider, subject));
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  refresh_hash TEXT NOT NULL UNIQUE,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  expires INTEGER NOT NULL,
  refresh_expires INTEGER NOT NULL);
CREATE TABLE files (
  name TEXT PRIMARY KEY,
  token TEXT NOT NULL,
  size INTEGER NOT NULL,
  owner TEXT NOT NULL,
  created INTEGER NOT NULL);
CREATE TABLE events (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  value REAL NOT NULL,
  params TEXT NOT NULL,
  time INTEGER NOT NULL,
  user_id TEXT NOT NULL);
CREATE TABLE push_registrations (
  installation TEXT NOT NULL,
  user_id TEXT NOT NULL,
  token TEXT NOT NULL UNIQUE,
  updated INTEGER NOT NULL,
  PRIMARY KEY (installation, user_id));
CREATE TABLE push_messages (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  token TEXT NOT NULL,
  message TEXT NOT NULL,
  created INTEGER NOT NULL);
)sql";

// Version 1 kept one registration per installation, handed to whoever named it; a
// registration now belongs to one account, and those made by nobody are dropped.
const char* const upgradeTo2Sql = R"sql(
CREATE TABLE push_registrations_2 (
  installation TEXT NOT NULL,
  user_id TEXT NOT NULL,
  token TEXT NOT NULL UNIQUE,
  updated INTEGER NOT NULL,
  PRIMARY KEY (installation, user_id));
INSERT INTO push_registrations_2 (installation, user_id, token, updated)
  SELECT installation, user_id, token, updated FROM push_registrations WHERE user_id <> '';
DROP TABLE push_registrations;
ALTER TABLE push_registrations_2 RENAME TO push_registrations;
DELETE FROM push_messages WHERE token NOT IN (SELECT token FROM push_registrations);
PRAGMA user_version=2;
)sql";

std::string ErrorOf(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// The database holds session digests, push and download tokens: owner only. SQLite gives
// its journal files the database file's mode, so the file is made private before SQLite
// opens it; files left readable by earlier versions are tightened.
Status MakePrivate(const std::string& file) {
    // O_EXCL creates the file with its private mode in one step, leaving no moment when others
    // could open it. A file already there gives EEXIST and is only tightened below.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::close(fd);
    } else if (errno != EEXIST) {
        return Status::Fail("cannot create database " + file + ": " + std::generic_category().message(errno));
    }
    for (const std::string& path : {file, file + "-wal", file + "-shm", file + "-journal"}) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // Drops the rights of group and others and keeps the owner's: 0644 becomes 0600. Files of
        // another owner are left as they are.
        if ((info.st_mode & 077) != 0 && info.st_uid == ::geteuid()) ::chmod(path.c_str(), info.st_mode & 0700);
    }
    return Status::Success();
}

}  // namespace

// SQLITE_TRANSIENT makes SQLite copy the text, so the caller may let go of it at once. Parameters
// count from 1, while the columns read below count from 0.
Statement& SqliteStatement::Bind(int index, std::string_view text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}
// SQLite keeps only the pointer: the text must stay alive and unchanged until the parameter is
// bound again or Prepare clears the bindings.
Statement& SqliteStatement::BindStatic(int index, std::string_view text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    return *this;
}
Statement& SqliteStatement::Bind(int index, int64_t number) {
    sqlite3_bind_int64(statement, index, number);
    return *this;
}
Statement& SqliteStatement::BindReal(int index, double number) {
    sqlite3_bind_double(statement, index, number);
    return *this;
}
Statement& SqliteStatement::BindNull(int index) {
    sqlite3_bind_null(statement, index);
    return *this;
}

// True means a row is ready to read, false that the statement has finished; only an error makes
// the Result fail.
Result<bool> SqliteStatement::Step() {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) return Result<bool>::Of(true);
    if (rc == SQLITE_DONE) return Result<bool>::Of(false);
    return Result<bool>::Fail("database error: " + ErrorOf(db));
}

// The text is fetched before its length because fetching may convert the value, and the length
// must be that of the converted text. NULL reads as an empty string; IsNull tells them apart.
std::string SqliteStatement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}
int64_t SqliteStatement::Int(int column) const { return sqlite3_column_int64(statement, column); }
double SqliteStatement::Real(int column) const { return sqlite3_column_double(statement, column); }
bool SqliteStatement::IsNull(int column) const { return sqlite3_column_type(statement, column) == SQLITE_NULL; }
void SqliteStatement::Reset() { sqlite3_reset(statement); }

// Nothing in the database is changed before its version is known to be one this program can
// handle. On an early return the unique_ptr destroys the store, which closes whatever was opened
// so far.
Result<std::unique_ptr<SqliteStore>> SqliteStore::Open(const std::string& file) {
    using R = Result<std::unique_ptr<SqliteStore>>;
    std::unique_ptr<SqliteStore> store(new SqliteStore());
    store->file = file;
    if (file != ":memory:") {
        if (Status status = MakePrivate(file); !status.Ok()) return R::Fail(status.error);
    }
    const int rc = sqlite3_open_v2(file.c_str(), &store->db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return R::Fail("cannot open database " + file + ": " + ErrorOf(store->db));
    sqlite3_extended_result_codes(store->db, 1);
    // A lock held by another connection is waited for up to 5 seconds before a statement fails as
    // busy.
    sqlite3_busy_timeout(store->db, 5000);

    // The first statement is where a file that is no database shows itself.
    Result<Statement*> version = store->Prepare("PRAGMA user_version");
    if (!version.Ok()) return R::Fail("cannot open database " + file + ": " + version.error);
    Result<bool> row = version.value->Step();
    if (!row.Ok() || !row.value) return R::Fail("cannot open database " + file + ": " + row.error);
    // 0 is SQLite's default: the file is either new or was made by a program that sets no version.
    // The two are told apart further down.
    const int64_t found = version.value->Int(0);
    version.value->Reset();
    if (found > schemaVersion) {
        return R::Fail("database " + file + " has schema version " + std::to_string(found) +
                       ", newer than this program's " + std::to_string(schemaVersion) +
                       "; use a newer mealvillaged or another file");
    }

    if (file != ":memory:") {
        Result<Statement*> journal = store->Prepare("PRAGMA journal_mode=WAL");
        if (!journal.Ok()) return R::Fail("cannot open database " + file + ": " + journal.error);
        Result<bool> mode = journal.value->Step();
        // SQLite reports the mode now in force rather than an error when it cannot switch, so the
        // answer itself must be compared.
        const bool wal = mode.Ok() && mode.value && journal.value->Text(0) == "wal";
        journal.value->Reset();
        if (!wal) {
            return R::Fail("cannot switch database " + file + " to WAL mode: " + (mode.Ok() ? "refused" : mode.error));
        }
        // MakeDurable flushes the WAL through this same VFS. The name SQLite gives is the absolute
        // path, so the WAL is still found if the process changes its working directory.
        sqlite3_file_control(store->db, "main", SQLITE_FCNTL_VFS_POINTER, &store->vfs);
        const char* name = sqlite3_db_filename(store->db, "main");
        store->walPath = std::string(name ? name : file.c_str()) + "-wal";
    }
    // FULL makes each commit flush the WAL unless Begin lowers the level. Foreign keys are checked
    // per connection and only when asked for; the setting has no effect inside a transaction, so
    // it is made here.
    for (const char* pragma : {"PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"}) {
        if (Status status = store->Exec(pragma); !status.Ok()) {
            return R::Fail("cannot open database " + file + ": " + status.error);
        }
    }

    // `found` keeps the version read at the start, so a file of version 1 passes through all the
    // steps, one of version 3 only through the last. Each step sets the new version in its own
    // transaction: if opening stops between two, the next one goes on from there.
    if (found == 1) {
        if (Status status = store->Upgrade(1, upgradeTo2Sql); !status.Ok()) {
            return R::Fail("cannot upgrade database " + file + " to schema version 2: " + status.error);
        }
    }
    // Version 3 indexes the submissions waiting for a reviewer (made from the records there)
    // and keeps the sign-in throttle's failures.
    if (found == 1 || found == 2) {
        static const std::string upgradeTo3 = SqlitePendingIndexSql() + signInTablesSql + "PRAGMA user_version=3;";
        if (Status status = store->Upgrade(2, upgradeTo3.c_str()); !status.Ok()) {
            return R::Fail("cannot upgrade database " + file + " to schema version 3: " + status.error);
        }
    }
    // Version 4 keeps writes below a record beside its row (RecordEdits.h).
    if (found >= 1 && found <= 3) {
        static const std::string upgradeTo4 = std::string(sqliteRecordEditsSql) + "PRAGMA user_version=4;";
        if (Status status = store->Upgrade(3, upgradeTo4.c_str()); !status.Ok()) {
            return R::Fail("cannot upgrade database " + file + " to schema version 4: " + status.error);
        }
    }
    if (found == 0) {
        Result<Statement*> tables = store->Prepare("SELECT count(*) FROM sqlite_master");
        if (!tables.Ok()) return R::Fail(tables.error);
        Result<bool> counted = tables.value->Step();
        if (!counted.Ok()) return R::Fail("cannot open database " + file + ": " + counted.error);
        const int64_t tableCount = tables.value->Int(0);
        tables.value->Reset();
        if (tableCount != 0) {
            return R::Fail("database " + file + " holds tables of another program; give a new file");
        }
        // The tables are left to CreateSchema. The index check in the other branch is for existing
        // databases only, as a new one has no records to index yet.
        store->created = true;
    } else if (Status index = store->EnsurePendingIndex(); !index.Ok()) {
        return R::Fail("cannot index the waiting submissions of database " + file + ": " + index.error);
    }
    return R::Of(std::move(store));
}

// The index of waiting submissions is made again, from the records, when a part of it is
// gone (dropped by hand, say): without its triggers it would fall behind the records.
Status SqliteStore::EnsurePendingIndex() {
    Result<Statement*> parts = Prepare(
        "SELECT count(*) FROM sqlite_master WHERE name IN ('pending_submissions', 'pending_on_insert', "
        "'pending_on_update', 'pending_on_delete')");
    if (!parts.Ok()) return Status::Fail(parts.error);
    Result<bool> counted = parts.value->Step();
    if (!counted.Ok()) return Status::Fail(counted.error);
    const int64_t found = parts.value->Int(0);
    parts.value->Reset();
    // The four names are the table and its three triggers; any lower count leads to a rebuild.
    if (found == 4) return Status::Success();
    // Dropping and rebuilding in one transaction keeps other connections from writing records in
    // between, which the new index would miss.
    if (Status status = Begin(); !status.Ok()) return status;
    const std::string rebuild = "DROP TABLE IF EXISTS pending_submissions;" + SqlitePendingIndexSql();
    if (Status status = Exec(rebuild.c_str()); !status.Ok()) {
        Rollback();
        return status;
    }
    return Commit();
}

SqliteStore::~SqliteStore() {
    // These handles were opened straight through the VFS, so sqlite3_close knows nothing of them
    // and they must be closed by hand.
    for (std::unique_ptr<char[]>& walFile : idleWalFiles) {
        auto* handle = reinterpret_cast<sqlite3_file*>(walFile.get());
        if (handle->pMethods) handle->pMethods->xClose(handle);
    }
    // sqlite3_close refuses to close while prepared statements remain, so they are finalized
    // first.
    for (auto& [sql, statement] : statements) sqlite3_finalize(statement->statement);
    statements.clear();
    if (db) sqlite3_close(db);
}

// One statement is kept per SQL text and belongs to the store. Preparing the same text again
// restarts that same statement, so a loop over its rows must not prepare its own SQL inside. SQL
// with values written into it would add an entry for each value; bind them instead.
Result<Statement*> SqliteStore::Prepare(const char* sql) {
    auto found = statements.find(std::string_view(sql));
    if (found == statements.end()) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
            return Result<Statement*>::Fail("database error: " + ErrorOf(db));
        }
        found = statements.emplace(sql, std::make_unique<SqliteStatement>(db, raw)).first;
    }
    // A reset alone keeps the bindings; clearing them stops a value from an earlier use from
    // standing in for a parameter left unbound.
    sqlite3_reset(found->second->statement);
    sqlite3_clear_bindings(found->second->statement);
    return Result<Statement*>::Of(found->second.get());
}

// Runs every statement in the text, whereas Prepare compiles only the first, so the schema and
// upgrade scripts go through here.
Status SqliteStore::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : ErrorOf(db);
        sqlite3_free(message);
        return Status::Fail("database error: " + text);
    }
    return Status::Success();
}

// Ends every read still under way, so a caller cannot carry a half-read statement across a Begin,
// Commit or Rollback.
void SqliteStore::ResetAll() {
    for (auto& [sql, statement] : statements) {
        if (sqlite3_stmt_busy(statement->statement)) sqlite3_reset(statement->statement);
    }
}

// SQLite changes this number when another connection commits to the database, not for this
// connection's own commits, so comparing two readings shows whether others wrote in between.
Result<int64_t> SqliteStore::DataVersion() {
    Result<Statement*> statement = Prepare("PRAGMA data_version");
    if (!statement.Ok()) return Result<int64_t>::Fail(statement.error);
    Result<bool> row = statement.value->Step();
    if (!row.Ok() || !row.value) return Result<int64_t>::Fail(row.Ok() ? "no data_version" : row.error);
    const int64_t version = statement.value->Int(0);
    statement.value->Reset();
    return Result<int64_t>::Of(version);
}

Status SqliteStore::Begin() { return Begin(false); }

Status SqliteStore::BeginDeferringFlush() { return Begin(true); }

Status SqliteStore::BeginReading() {
    if (failed.load()) return Failed();
    ResetAll();
    // A plain BEGIN takes no write lock, so in WAL mode readers and a writer do not block each
    // other.
    return Run("BEGIN");
}

Status SqliteStore::Begin(bool deferFlush) {
    if (failed.load()) return Failed();
    // Statements left mid-iteration would hold read locks across the transaction.
    ResetAll();
    // The level may only change outside a transaction; Commit and Rollback set it back.
    if (deferFlush && file != ":memory:") {
        // In WAL mode, NORMAL lets COMMIT return without flushing the WAL. Such a commit survives
        // a crash of the process but may be lost with the power until MakeDurable has run.
        if (Status status = Run("PRAGMA synchronous=NORMAL"); !status.Ok()) return status;
        deferring = true;
    }
    // IMMEDIATE takes the write lock at once: waiting for another writer happens here, not at the
    // first write, after reads that may by then be out of date.
    Status status = Run("BEGIN IMMEDIATE");
    // Even with no transaction open, Rollback is needed to set the flush level back to FULL.
    if (!status.Ok()) Rollback();
    changesAtBegin = sqlite3_total_changes64(db);
    return status;
}

Status SqliteStore::Commit() {
    ResetAll();
    // A flush on another thread may have failed since Begin; what this transaction wrote is then
    // given up rather than added to a store that can no longer promise to keep it.
    if (failed.load()) {
        Rollback();
        return Failed();
    }
    const bool wrote = sqlite3_total_changes64(db) != changesAtBegin;
    Status status = Run("COMMIT");
    if (!status.Ok()) {
        Rollback();
        return status;
    }
    // Remembered because the flag is cleared before the choice of how to answer is made.
    const bool deferred = deferring;
    if (deferring) {
        deferring = false;
        // A failure here would leave later commits unflushed: the store cannot go on.
        if (Status full = Run("PRAGMA synchronous=FULL"); !full.Ok()) {
            std::lock_guard lock(flushMutex);
            MarkFailed(full.error);
        }
    }
    // Suppose commits 7 and 8 were deferred and 6 is the last durable one. A full commit 9 that
    // wrote makes all of them durable; one that wrote nothing must go through MakeDurable. Had 8
    // been durable already, the empty 9 would be so at once.
    const uint64_t number = CountCommit(false);
    // Success here means committed, not yet on disk: whoever needs that must call MakeDurable
    // before relying on it.
    if (deferred) return Status::Success();
    // A full commit that wrote flushed the WAL, and with it every deferred commit before it.
    // One that wrote nothing flushed nothing: it is on disk only once those are.
    if (wrote || Durable() + 1 == number) {
        RaiseDurable(number);
        return Status::Success();
    }
    return MakeDurable(number);
}

Status SqliteStore::Failed() { return Status::Fail(failure); }

// The first reason stays: it is read without the lock once the store has failed.
void SqliteStore::MarkFailed(const std::string& why) {
    if (failed.load()) return;
    // The text is set before the flag, so a thread that sees the flag finds the text complete. The
    // callers hold flushMutex, which keeps two failures from writing it together.
    failure = why;
    failed.store(true);
}

// Returns success once every commit up to `number` is on disk. If 5 is asked for when 8 have been
// counted, the flush covers 8, and later calls for 6 to 8 return at once.
Status SqliteStore::MakeDurable(uint64_t number) {
    if (failed.load()) return Failed();
    if (Durable() >= number) return Status::Success();
    uint64_t target = 0;
    std::unique_ptr<char[]> walFile;
    {
        std::lock_guard lock(flushMutex);
        if (failed.load()) return Failed();
        // Asked again under the lock, since another thread's flush may have covered this commit
        // while this one waited.
        if (Durable() >= number) return Status::Success();
        // Every commit counted so far has its pages in the WAL file; one flush covers them all.
        target = LastCommit();
        if (file == ":memory:") {
            RaiseDurable(target);
            return Status::Success();
        }
        if (!idleWalFiles.empty()) {
            // The handle leaves the pool while in use, so no two threads flush through the same
            // one. The pool grows only to the number of flushes that overlapped.
            walFile = std::move(idleWalFiles.back());
            idleWalFiles.pop_back();
        } else {
            Result<std::unique_ptr<char[]>> opened = OpenWalFile();
            if (!opened.Ok()) {
                MarkFailed(opened.error);
                return Failed();
            }
            walFile = std::move(opened.value);
        }
    }
    // Outside the lock, on a handle of its own: flushes from several threads overlap, each
    // covering what was committed before it began.
    auto* handle = reinterpret_cast<sqlite3_file*>(walFile.get());
    // Data only: the file's times need not reach the disk, which saves work on each flush.
    const int rc = handle->pMethods->xSync(handle, SQLITE_SYNC_NORMAL | SQLITE_SYNC_DATAONLY);
    std::lock_guard lock(flushMutex);
    // The handle goes back even after a failed flush, so that the destructor finds and closes it.
    idleWalFiles.push_back(std::move(walFile));
    // A failed flush is not tried again: the system may have dropped the pages it could not write,
    // and a second flush could then succeed without them.
    if (rc != SQLITE_OK) {
        MarkFailed("database error: the disk did not take the latest writes (" + std::string(sqlite3_errstr(rc)) +
                   "); nothing more is stored until the server is restarted");
    }
    // A flush that failed meanwhile may have lost pages this one counted on.
    if (failed.load()) return Failed();
    // Raises to the number read before the flush began, not to the latest commit, which may have
    // been written too late for this flush.
    RaiseDurable(target);
    return Status::Success();
}

// The WAL file exists once a deferred commit wrote to it; the handles stay open with the
// connection, which keeps the file from being removed.
Result<std::unique_ptr<char[]>> SqliteStore::OpenWalFile() {
    using R = Result<std::unique_ptr<char[]>>;
    if (!vfs) return R::Fail("database error: no file system to flush the WAL through");
    // Each VFS has its own handle type, larger than sqlite3_file, and gives its size in szOsFile;
    // hence raw bytes rather than an object.
    auto handle = std::make_unique<char[]>(static_cast<size_t>(vfs->szOsFile));
    auto* opened = reinterpret_cast<sqlite3_file*>(handle.get());
    // Null marks the handle as not open. xOpen may set it even when it fails, and then the handle
    // must still be closed.
    opened->pMethods = nullptr;
    int flags = 0;
    // Without the create flag, a missing WAL is an error instead of a new empty file whose flush
    // would prove nothing.
    const int rc = vfs->xOpen(vfs, walPath.c_str(), opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_WAL, &flags);
    if (rc != SQLITE_OK) {
        if (opened->pMethods) opened->pMethods->xClose(opened);
        return R::Fail("database error: cannot open the WAL " + walPath + " to flush it (" +
                       std::string(sqlite3_errstr(rc)) + ")");
    }
    // The file's name must be on disk too, should it have been made since the last full flush.
    if (!walFolderSynced) {
        const std::filesystem::path folder = std::filesystem::path(walPath).parent_path();
        if (!Common::SyncFolder(folder)) {
            // The reason is read before closing the handle, which could overwrite errno.
            const std::string why = std::generic_category().message(errno);
            opened->pMethods->xClose(opened);
            return R::Fail("database error: cannot flush the folder of " + walPath + " (" + why +
                           "); the WAL's name may not be on disk");
        }
        // Once per store is enough, since the file keeps its name while the connection is open.
        // MakeDurable calls this with flushMutex held, which guards the flag.
        walFolderSynced = true;
    }
    return R::Of(std::move(handle));
}

// Prepared once and kept, which saves compiling the statement on every transaction.
Status SqliteStore::Run(const char* sql) {
    Result<Statement*> statement = Prepare(sql);
    if (!statement.Ok()) return Status::Fail(statement.error);
    Status status = statement.value->Run();
    statement.value->Reset();
    return status;
}

void SqliteStore::Rollback() {
    ResetAll();
    // SQLite ends the transaction by itself on some errors, such as a full disk, and a ROLLBACK
    // would then fail; hence the autocommit test. The direct call is a second way should the
    // cached statement fail.
    if (!sqlite3_get_autocommit(db) && !Run("ROLLBACK").Ok()) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    // This comes after the rollback because the level cannot change while a transaction is open.
    if (deferring) {
        deferring = false;
        if (Status full = Run("PRAGMA synchronous=FULL"); !full.Ok()) {
            std::lock_guard lock(flushMutex);
            MarkFailed(full.error);
        }
    }
}

Status SqliteStore::Upgrade(int64_t from, const char* sql) {
    if (Status status = Begin(); !status.Ok()) return status;
    // Another process may have upgraded the file while this one waited for the lock.
    Result<Statement*> version = Prepare("PRAGMA user_version");
    if (!version.Ok()) {
        Rollback();
        return Status::Fail(version.error);
    }
    Result<bool> row = version.value->Step();
    // A version that cannot be read becomes -1, which matches no step and ends below as an error.
    const int64_t found = row.Ok() && row.value ? version.value->Int(0) : -1;
    version.value->Reset();
    if (found != from) {
        Rollback();
        // Say two processes open a file of version 3: the second waits in Begin, then reads 4. The
        // work is done, so it leaves the file alone and reports success.
        return found > from ? Status::Success() : Status::Fail("cannot read the schema version");
    }
    if (Status status = Exec(sql); !status.Ok()) {
        Rollback();
        return status;
    }
    return Commit();
}

// Opens no transaction of its own, so the caller should have one open: stopping halfway would
// otherwise leave tables under version 0, which Open refuses as another program's.
Status SqliteStore::CreateSchema() {
    if (Status status = Exec(schemaSql); !status.Ok()) return status;
    if (Status status = Exec(SqlitePendingIndexSql().c_str()); !status.Ok()) return status;
    if (Status status = Exec(signInTablesSql); !status.Ok()) return status;
    if (Status status = Exec(sqliteRecordEditsSql); !status.Ok()) return status;
    // The version is set last, once all the tables, indexes and triggers are there.
    if (Status status = Exec(("PRAGMA user_version=" + std::to_string(schemaVersion)).c_str()); !status.Ok()) {
        return status;
    }
    created = false;
    return Status::Success();
}

}  // namespace Core
