/*
 * Runs the core's statements on one PostgreSQL connection and keeps that connection usable. Open
 * checks or upgrades the schema under a session lock; for an empty database it returns with
 * created set and the lock held, and CreateSchema followed by Commit finishes the work. Prepare
 * translates a statement, keeps it for reuse and hands out a pointer, and the first Step runs it.
 * Statements and store share generation, raised at each reconnection so that statements are
 * prepared again, and inTransaction, which forbids reconnecting. Begin, Commit and Rollback drop
 * the rows of every statement.
 */
#include "core/PgStore.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <set>

#include "core/PgChangeFeed.h"
#include "core/PendingIndex.h"
#include "core/PgSchema.h"
#include "core/RecordEdits.h"
#include "core/SignInThrottle.h"

namespace Core {

// A statement of the core on the store's connection: prepared there on its first run (again
// after a reconnection), its rows read whole.
class PgStatement : public Statement {
public:
    // Keeps a reference to the store, so a statement must not outlive it.
    PgStatement(PgStore& store, PgForm form, std::string name)
        : store(store), form(std::move(form)), name(std::move(name)) {}
    ~PgStatement() override { Clear(); }

    // Indexes count from 1, as in ?1. Numbers are sent as text too, and the server converts them
    // to the parameter's type.
    Statement& Bind(int index, std::string_view text) override { return Set(index, std::string(text)); }
    Statement& Bind(int index, int64_t number) override { return Set(index, std::to_string(number)); }
    Statement& BindReal(int index, double number) override {
        char text[32];
        // 17 significant digits bring any double back exactly: 0.1 is sent as 0.10000000000000001.
        std::snprintf(text, sizeof text, "%.17g", number);
        return Set(index, text);
    }
    Statement& BindNull(int index) override { return Set(index, std::nullopt); }

    // The first call runs the statement and holds its whole result; each call then moves on one
    // row. Two rows give true, true, false, and a write without rows gives false at once. Further
    // calls stay false and do not run it again until Reset.
    Result<bool> Step() override {
        if (!result) {
            if (Status status = Execute(); !status.Ok()) return Result<bool>::Fail(status.error);
            row = -1;
        }
        ++row;
        return Result<bool>::Of(row < PQntuples(result));
    }
    // Valid only after a Step that returned true, like the other readers. The length is passed
    // because a binary value may contain zero bytes.
    std::string Text(int column) const override {
        return std::string(PQgetvalue(result, row, column), static_cast<size_t>(PQgetlength(result, row, column)));
    }
    // Parses the text form, so it does not suit a form with binaryResult set. A null reads as 0;
    // IsNull tells the difference.
    int64_t Int(int column) const override { return std::strtoll(PQgetvalue(result, row, column), nullptr, 10); }
    double Real(int column) const override { return std::strtod(PQgetvalue(result, row, column), nullptr); }
    bool IsNull(int column) const override { return PQgetisnull(result, row, column) != 0; }
    // Keeps the bound values, so the next Step runs the statement again with them.
    void Reset() override { Clear(); }
    void ClearBindings() { values.clear(); }

private:
    friend class PgStore;

    // An index below 1 is ignored. Binding index 3 first makes three values, the first two of them
    // null.
    Statement& Set(int index, std::optional<std::string> value) {
        if (index < 1) return *this;
        if (values.size() < static_cast<size_t>(index)) values.resize(static_cast<size_t>(index));
        values[static_cast<size_t>(index) - 1] = std::move(value);
        return *this;
    }

    // A null result is what makes the next Step execute.
    void Clear() {
        if (result) PQclear(result);
        result = nullptr;
        row = -1;
    }

    // preparedIn is the generation in which this name was last prepared; a new connection knows
    // none of the old names. It is set only on success, so a failed attempt is made again next
    // time.
    Status Prepared(const std::string& statementName, const std::string& sql, uint64_t& preparedIn) {
        if (preparedIn == store.generation) return Status::Success();
        PGresult* made = PQprepare(store.connection->Raw(), statementName.c_str(), sql.c_str(), 0, nullptr);
        const bool ok = PQresultStatus(made) == PGRES_COMMAND_OK;
        const std::string error = ok ? "" : store.connection->ErrorOf(made);
        PQclear(made);
        if (!ok) return Status::Fail("database error: " + error);
        preparedIn = store.generation;
        return Status::Success();
    }

    // Values missing up to count are sent as null. The pointers reach into values, which must not
    // change before the call returns.
    PGresult* Run(const std::string& statementName, size_t count, int resultFormat) {
        std::vector<const char*> raw(count, nullptr);
        for (size_t i = 0; i < count && i < values.size(); ++i) raw[i] = values[i] ? values[i]->c_str() : nullptr;
        return PQexecPrepared(store.connection->Raw(), statementName.c_str(), static_cast<int>(count), raw.data(),
                              nullptr, nullptr, resultFormat);
    }

    Status Execute() {
        Clear();
        // Outside a transaction the lock would be gone as soon as its own statement ended, so it
        // is not taken.
        if (store.inTransaction && !form.lockFirst.empty()) {
            if (Status status = Prepared(name + "_lock", form.lockFirst, lockPreparedIn); !status.Ok()) return status;
            PGresult* locked = Run(name + "_lock", static_cast<size_t>(form.lockParams), 0);
            const bool ok = PQresultStatus(locked) == PGRES_TUPLES_OK;
            const std::string error = ok ? "" : store.connection->ErrorOf(locked);
            PQclear(locked);
            if (!ok) return Status::Fail("database error: " + error);
        }
        if (Status status = Prepared(name, form.sql, preparedIn); !status.Ok()) return status;
        // As many values are sent as were bound, so the last parameter must be bound, if only to
        // null.
        PGresult* done = Run(name, values.size(), form.binaryResult ? 1 : 0);
        // A write is not repeated after a lost connection, because it may have been committed
        // before the loss.
        ExecStatusType status = PQresultStatus(done);
        // A read on its own may be asked again on a new connection: it changed nothing.
        if (status == PGRES_FATAL_ERROR && !store.inTransaction && form.sql.starts_with("SELECT") &&
            store.connection->Lost() && store.EnsureConnected().Ok()) {
            PQclear(done);
            // EnsureConnected has raised the generation, so this prepares on the new connection. A
            // second failure is reported, not retried.
            if (Status again = Prepared(name, form.sql, preparedIn); !again.Ok()) return again;
            done = Run(name, values.size(), form.binaryResult ? 1 : 0);
            status = PQresultStatus(done);
        }
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const std::string error = store.connection->ErrorOf(done);
            PQclear(done);
            return Status::Fail("database error: " + error);
        }
        result = done;
        return Status::Success();
    }

    PgStore& store;
    PgForm form;
    std::string name;
    uint64_t preparedIn = 0;
    // Apart from preparedIn because the lock statement is prepared under a name of its own.
    uint64_t lockPreparedIn = 0;
    std::vector<std::optional<std::string>> values;
    PGresult* result = nullptr;
    int row = -1;
};

namespace {

// Gives only the two arguments, since LockForWrite puts them into both the shared and the
// exclusive function.
std::string LockKeys(PgLockClass lockClass, const std::string& key) {
    return std::to_string(static_cast<int>(lockClass)) + ", hashtext(" + key + ")";
}

// Passes a failed query's error on. A null fails as well, as when max() runs over an empty table.
Result<int64_t> Number(const Result<std::vector<PgRow>>& rows) {
    if (!rows.Ok()) return Result<int64_t>::Fail(rows.error);
    if (rows.value.empty() || rows.value[0].empty() || !rows.value[0][0]) return Result<int64_t>::Fail("no value");
    return Result<int64_t>::Of(std::strtoll(rows.value[0][0]->c_str(), nullptr, 10));
}

// Databases made before writes below a record were logged beside it get the log on opening;
// a part gone (dropped by hand) is made again.
Status EnsureRecordEdits(PgConnection& db) {
    // Counts one for the table and one for each trigger, so 3 means complete. to_regclass gives
    // null for a missing table where a cast would raise an error.
    Result<int64_t> parts =
        Number(db.Query("SELECT (to_regclass('node_edits') IS NOT NULL)::int + (SELECT count(*) FROM pg_trigger WHERE "
                        "(tgrelid = 'nodes'::regclass AND tgname = 'record_rewritten') OR "
                        "(tgrelid = to_regclass('node_edits') AND tgname = 'record_edited'))"));
    if (!parts.Ok()) return Status::Fail(parts.error);
    if (parts.value == 3) return Status::Success();
    // One transaction, so the parts appear together or not at all. After a failure the session
    // stays in the aborted transaction until the ROLLBACK.
    const std::string made = std::string("BEGIN;") + pgRecordEditsSql + "COMMIT;";
    if (Status status = db.Exec(made); !status.Ok()) {
        (void)db.Exec("ROLLBACK");
        return status;
    }
    return Status::Success();
}

}  // namespace

PgStore::PgStore() = default;

PgStore::~PgStore() {
    // The feed holds a callback that reads ownPid, so it must end while this object is whole.
    StopWatching();
    statements.clear();
}

// The schema lock belongs to the session, not to a transaction, because on a new database it must
// last from here until the caller's transaction has made the tables.
Result<std::unique_ptr<PgStore>> PgStore::Open(const std::string& url) {
    using R = Result<std::unique_ptr<PgStore>>;
    std::unique_ptr<PgStore> store(new PgStore());
    store->url = url;
    Result<std::unique_ptr<PgConnection>> connection = PgConnection::Connect(url);
    if (!connection.Ok()) return R::Fail(connection.error);
    store->connection = std::move(connection.value);
    store->described = store->connection->Describe();
    store->ownPid = store->connection->BackendPid();
    PgConnection& db = *store->connection;
    const std::string where = store->described;

    // Servers starting together on a new database: one makes the schema, the others wait for it.
    if (Status locked = db.Exec("SELECT pg_advisory_lock(" + std::to_string(static_cast<int>(pgLockSchema)) + ", 0)");
        !locked.Ok()) {
        return R::Fail("cannot open " + where + ": " + locked.error);
    }
    // Error returns from here on need no unlock: they destroy the store, and the lock ends with
    // its session.
    store->schemaLockHeld = true;
    Result<std::vector<PgRow>> marker = db.Query("SELECT to_regclass('mv_schema') IS NOT NULL");
    if (!marker.Ok()) return R::Fail("cannot open " + where + ": " + marker.error);
    // Values come as text, and PostgreSQL writes true as "t".
    if (marker.value.at(0).at(0) == std::optional<std::string>("t")) {
        Result<int64_t> found = Number(db.Query("SELECT max(version) FROM mv_schema"));
        if (!found.Ok()) return R::Fail("cannot read the schema version of " + where + ": " + found.error);
        // A newer program may have changed the tables in ways this one does not know, so nothing
        // is touched.
        if (found.value > pgSchemaVersion) {
            return R::Fail(where + " has schema version " + std::to_string(found.value) +
                           ", newer than this program's " + std::to_string(pgSchemaVersion) +
                           "; use a newer mealvillaged or another database");
        }
        // Version 2 indexes the submissions waiting for a reviewer (made from the records
        // there) and keeps the sign-in throttle's failures, which all servers share; an index with
        // a part gone (dropped by hand) is made again.
        Result<int64_t> parts = Number(db.Query(
            "SELECT (to_regclass('pending_submissions') IS NOT NULL)::int + (SELECT count(*) FROM pg_trigger WHERE "
            "tgrelid = 'nodes'::regclass AND tgname IN ('pending_on_insert', 'pending_on_update', "
            "'pending_on_delete'))"));
        if (!parts.Ok()) return R::Fail("cannot open " + where + ": " + parts.error);
        // One table and three triggers make 4. With a trigger dropped the count is 3, and the
        // whole index is made again even at version 2.
        if (found.value < 2 || parts.value != 4) {
            const std::string upgrade = "BEGIN; DROP TABLE IF EXISTS pending_submissions;" + PgPendingIndexSql() +
                                        signInTablesSql + "UPDATE mv_schema SET version = 2; COMMIT;";
            if (Status status = db.Exec(upgrade); !status.Ok()) {
                (void)db.Exec("ROLLBACK");
                return R::Fail("cannot upgrade " + where + " to schema version 2: " + status.error);
            }
        }
        // Commits on its own after the upgrade, so an opening that stops between the two is
        // completed by the next one.
        if (Status status = EnsureRecordEdits(db); !status.Ok()) {
            return R::Fail("cannot add the record edits to " + where + ": " + status.error);
        }
        if (Status status = PgChangeFeed::InstallAnnouncements(db); !status.Ok()) {
            return R::Fail("cannot open " + where + ": " + status.error);
        }
        store->ReleaseSchemaLock();
        return R::Of(std::move(store));
    }
    // Counts tables, partitioned tables, views and materialized views in the current schema.
    // Without mv_schema, even one of them means the database is in use by something else.
    Result<int64_t> tables =
        Number(db.Query("SELECT count(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = "
                        "c.relnamespace WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'm')"));
    if (!tables.Ok()) return R::Fail("cannot open " + where + ": " + tables.error);
    if (tables.value != 0) {
        return R::Fail(where + " holds tables of another program; give a new database (or another schema)");
    }
    store->created = true;  // the lock stays until the schema's transaction ends
    return R::Of(std::move(store));
}

// Gives the reader its own session, so its reads stay outside this store's transactions. It takes
// no schema lock and checks no version, since Open has done that for the same address.
Result<std::unique_ptr<Store>> PgStore::OpenReader() {
    using R = Result<std::unique_ptr<Store>>;
    std::unique_ptr<PgStore> reader(new PgStore());
    reader->url = url;
    Result<std::unique_ptr<PgConnection>> made = PgConnection::Connect(url);
    if (!made.Ok()) return R::Fail(made.error);
    reader->connection = std::move(made.value);
    reader->described = reader->connection->Describe();
    return R::Of(std::move(reader));
}

// Does nothing when the lock is not held, so Commit and Rollback can call it each time. A lost
// session has given the lock up already.
void PgStore::ReleaseSchemaLock() {
    if (!schemaLockHeld) return;
    schemaLockHeld = false;
    if (!connection->Lost()) {
        (void)connection->Exec("SELECT pg_advisory_unlock(" + std::to_string(static_cast<int>(pgLockSchema)) + ", 0)");
    }
}

// Begins no transaction itself; the caller's makes the steps succeed or fail together. The base
// script comes first, because the later ones attach triggers to nodes or replace its
// announcements.
Status PgStore::CreateSchema() {
    if (Status status = connection->Exec(pgSchemaSql); !status.Ok()) return status;
    if (Status status = connection->Exec(PgPendingIndexSql()); !status.Ok()) return status;
    if (Status status = connection->Exec(signInTablesSql); !status.Ok()) return status;
    if (Status status = connection->Exec(pgRecordEditsSql); !status.Ok()) return status;
    if (Status status = PgChangeFeed::InstallAnnouncements(*connection); !status.Ok()) return status;
    created = false;
    return Status::Success();
}

Status PgStore::EnsureConnected() {
    if (!connection->Lost()) return Status::Success();
    // Reconnecting here would drop the transaction's earlier statements and let the later ones go
    // through alone.
    if (inTransaction) return Status::Fail("database error: the connection to PostgreSQL was lost");
    if (Status status = connection->Reconnect(); !status.Ok()) return Status::Fail("database error: " + status.error);
    ++generation;
    // The new session has another process id, by which the change feed knows this store's own
    // writes.
    ownPid = connection->BackendPid();
    return Status::Success();
}

// The pointer belongs to the store, and equal SQL gives the same statement. Preparing it again
// while its rows are still being read discards them.
Result<Statement*> PgStore::Prepare(const char* sql) {
    using R = Result<Statement*>;
    if (Status status = EnsureConnected(); !status.Ok()) return R::Fail(status.error);
    auto found = statements.find(std::string_view(sql));
    if (found == statements.end()) {
        Result<PgForm> form = PostgresFormOf(sql);
        if (!form.Ok()) return R::Fail(form.error);
        auto statement = std::make_unique<PgStatement>(*this, std::move(form.value), "mv" + std::to_string(nextName++));
        found = statements.emplace(sql, std::move(statement)).first;
    }
    // A reused statement starts without the rows or values of its last use.
    found->second->Clear();
    found->second->ClearBindings();
    return R::Of(found->second.get());
}

// Sends no parameters and does not run a form's lockFirst; statements that need either go through
// Prepare.
Status PgStore::Exec(const char* sql) {
    if (Status status = EnsureConnected(); !status.Ok()) return status;
    Result<PgForm> form = PostgresFormOf(sql);
    if (!form.Ok()) return Status::Fail(form.error);
    return connection->Exec(form.value.sql);
}

void PgStore::ResetAll() {
    for (auto& [sql, statement] : statements) statement->Clear();
}

Status PgStore::Begin() {
    // Drops old rows first, so none read before the transaction is taken for part of it.
    ResetAll();
    if (Status status = EnsureConnected(); !status.Ok()) return status;
    Status begun = connection->Exec("BEGIN");
    // A connection found lost here had nothing of this transaction yet: start it on a new one.
    if (!begun.Ok() && connection->Lost() && EnsureConnected().Ok()) begun = connection->Exec("BEGIN");
    if (!begun.Ok()) return begun;
    // Set only once BEGIN succeeded, since from here on EnsureConnected refuses to reconnect.
    inTransaction = true;
    return Status::Success();
}

Status PgStore::Commit() {
    ResetAll();
    // Calls libpq directly because the command tag is needed below, and PgConnection::Exec does
    // not return it.
    PGresult* result = PQexec(connection->Raw(), "COMMIT");
    // A transaction that failed earlier answers COMMIT with ROLLBACK.
    const bool committed = PQresultStatus(result) == PGRES_COMMAND_OK && std::string(PQcmdStatus(result)) == "COMMIT";
    const std::string error = committed ? "" : connection->ErrorOf(result);
    PQclear(result);
    inTransaction = false;
    if (!committed) {
        Rollback();
        return Status::Fail("database error: the transaction was not committed: " + error);
    }
    // Only after the commit, so that a server waiting for the lock finds the finished tables.
    ReleaseSchemaLock();
    CountCommit(true);
    return Status::Success();
}

void PgStore::Rollback() {
    ResetAll();
    // After a COMMIT answered with ROLLBACK the session is idle, and a second ROLLBACK would only
    // draw a warning. On a lost connection the server rolls back by itself.
    if (!connection->Lost() && PQtransactionStatus(connection->Raw()) != PQTRANS_IDLE) {
        (void)connection->Exec("ROLLBACK");
    }
    inTransaction = false;
    // A session lock survives ROLLBACK, so it is released separately.
    ReleaseSchemaLock();
}

// Every transaction takes its locks in one order: the tree (shared by writes, exclusive for a
// seed), then by top-level key its top (shared by record writes, exclusive for a write of
// the whole top) and its records.
Status PgStore::LockForWrite(const std::vector<std::vector<std::string>>& paths) {
    // Map and set are sorted, so two transactions writing the same records ask for them in the
    // same order and cannot block each other in a circle. The paths Users/b/x, Users/a and Shops
    // lock Shops exclusively, then Users shared, then Users/a and Users/b exclusively.
    std::map<std::string, std::set<std::string>> records;  // top -> records ("" for the top itself)
    for (const std::vector<std::string>& path : paths) {
        if (path.empty()) continue;
        // Deeper paths lock their record: Users/b/x counts as Users/b.
        records[path[0]].insert(path.size() == 1 ? std::string() : path[0] + "/" + path[1]);
    }
    if (records.empty()) return Status::Success();
    // One SELECT takes all the locks in one round trip, in the order of its list. It must run
    // inside a transaction, or they end with the statement.
    std::string sql = "SELECT pg_advisory_xact_lock_shared(" + std::to_string(static_cast<int>(pgLockTree)) + ", 0)";
    std::vector<std::string> keys;
    // Adds one call and binds its key as a parameter, so a key may hold any character. The first
    // key becomes $1::text.
    const auto lock = [&](const char* function, PgLockClass lockClass, const std::string& key) {
        keys.push_back(key);
        const std::string parameter = "$" + std::to_string(keys.size()) + "::text";
        sql += std::string(", ") + function + "(" + LockKeys(lockClass, parameter) + ")";
    };
    for (const auto& [top, written] : records) {
        // The exclusive lock on the top keeps out record writers, who hold it shared, so its
        // records need no locks of their own.
        if (written.contains("")) {
            lock("pg_advisory_xact_lock", pgLockTop, top);
            continue;
        }
        lock("pg_advisory_xact_lock_shared", pgLockTop, top);
        for (const std::string& record : written) lock("pg_advisory_xact_lock", pgLockRecord, record);
    }
    Result<std::vector<PgRow>> locked = connection->Query(sql, keys);
    return locked.Ok() ? Status::Success() : Status::Fail(locked.error);
}

// Uses the same two numbers as the shared lock in LockForWrite, so it waits for the writers at
// work and holds back new ones until the transaction ends.
Status PgStore::LockTreeForWrite() {
    return connection->Exec("SELECT pg_advisory_xact_lock(" + std::to_string(static_cast<int>(pgLockTree)) + ", 0)");
}

Status PgStore::PutObject(const std::string& name, std::string_view bytes) {
    if (Status status = EnsureConnected(); !status.Ok()) return status;
    const char* values[] = {name.c_str(), bytes.data()};
    const int lengths[] = {static_cast<int>(name.size()), static_cast<int>(bytes.size())};
    // The bytes go in binary format with their length, so they need no escaping and may contain
    // zeros. Storing a name again replaces its bytes.
    const int formats[] = {0, 1};
    PGresult* result = PQexecParams(connection->Raw(),
                                    "INSERT INTO file_objects (name, bytes) VALUES ($1, $2::bytea) "
                                    "ON CONFLICT (name) DO UPDATE SET bytes = EXCLUDED.bytes",
                                    2, nullptr, values, lengths, formats, 0);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    const std::string error = ok ? "" : connection->ErrorOf(result);
    PQclear(result);
    return ok ? Status::Success() : Status::Fail("cannot store the object: database error: " + error);
}

// Asks for a binary result, which gives the raw bytes where the text format would give an escaped
// form.
Result<std::optional<std::string>> PgStore::ReadObject(const std::string& name) {
    using R = Result<std::optional<std::string>>;
    if (Status status = EnsureConnected(); !status.Ok()) return R::Fail(status.error);
    const char* values[] = {name.c_str()};
    PGresult* result = PQexecParams(connection->Raw(), "SELECT bytes FROM file_objects WHERE name = $1", 1, nullptr,
                                    values, nullptr, nullptr, 1);
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        R failed = R::Fail("database error: " + connection->ErrorOf(result));
        PQclear(result);
        return failed;
    }
    // Stays empty when there is no such name; that is a success, and distinct from an object of no
    // bytes.
    std::optional<std::string> bytes;
    if (PQntuples(result) > 0) {
        bytes = std::string(PQgetvalue(result, 0, 0), static_cast<size_t>(PQgetlength(result, 0, 0)));
    }
    PQclear(result);
    return R::Of(std::move(bytes));
}

// Stops the old feed first, so two never run at once; if the new one cannot start, none is left.
// The process id is handed over as a function because it changes at a reconnection.
Status PgStore::WatchChanges(ChangesHandler handler, WarningSink warn) {
    StopWatching();
    Result<std::unique_ptr<PgChangeFeed>> started = PgChangeFeed::Start(
        url, [this] { return ownPid.load(); }, std::move(handler), std::move(warn));
    if (!started.Ok()) return Status::Fail(started.error);
    feed = std::move(started.value);
    return Status::Success();
}

// Waits until the handler no longer runs, so it must not be called from inside the handler.
void PgStore::StopWatching() { feed.reset(); }

}  // namespace Core
