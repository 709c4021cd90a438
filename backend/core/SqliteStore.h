#pragma once
// The one SQLite connection of a core: WAL journal, full synchronous commits (a write that
// returned survives a crash of the process), schema made on first open, version checked and
// older schemas upgraded. The file and its journals are readable by their owner only.
// Not thread-safe: the core serialises every use, except MakeDurable (see there).
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/Result.h"

struct sqlite3;
struct sqlite3_file;
struct sqlite3_stmt;
struct sqlite3_vfs;

namespace Core {

constexpr int schemaVersion = 2;

class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* statement) : db(db), statement(statement) {}
    Statement& Bind(int index, std::string_view text);
    // The text is not copied: it must outlive the statement's run.
    Statement& BindStatic(int index, std::string_view text);
    Statement& Bind(int index, int64_t number);
    Statement& BindReal(int index, double number);
    Statement& BindNull(int index);
    // A row is ready (true) or the statement is done (false); errors are values.
    Result<bool> Step();
    Status Run();  // steps to the end
    std::string Text(int column) const;
    int64_t Int(int column) const;
    double Real(int column) const;
    bool IsNull(int column) const;
    void Reset();

private:
    friend class SqliteStore;
    sqlite3* db;
    sqlite3_stmt* statement;
};

class SqliteStore {
public:
    // file ":memory:" keeps the database in memory (tests).
    static Result<std::unique_ptr<SqliteStore>> Open(const std::string& file);
    ~SqliteStore();
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    // True when the file holds no schema yet: the caller creates it (and seeds) in one transaction.
    bool IsNew() const { return created; }
    Status CreateSchema();
    const std::string& File() const { return file; }

    // A cached statement, reset and with its bindings cleared.
    Result<Statement*> Prepare(const char* sql);
    Status Exec(const char* sql);

    // Finishes every cached statement, so no read lingers between requests.
    void ResetAll();

    // Changes when another connection commits to the file (never for this one's own commits).
    Result<int64_t> DataVersion();

    Status Begin();
    // Runs an upgrade script from schema version `from` in its own transaction.
    Status Upgrade(int64_t from, const char* sql);
    Status Commit();
    void Rollback();

    // Group commit, the part of it that is SQLite's. Commits are numbered. A transaction
    // begun with deferFlush commits without waiting for the disk (WAL with synchronous
    // NORMAL: its pages are in the file, not yet flushed); MakeDurable then flushes the WAL,
    // which puts every commit before it on disk at once. Every other commit flushes at once
    // and is durable when it returns.
    Status Begin(bool deferFlush);
    uint64_t LastCommit() const { return committed.load(); }
    uint64_t Durable() const { return durable.load(); }
    // Returns once commit `number` is on disk, flushing if no one has yet. Any thread, and
    // without the core's lock: the flush runs on a handle of its own on the WAL file. A
    // failed flush leaves the store failed: what was written may be lost, so no later
    // commit or flush succeeds (a restart recovers what the disk kept).
    Status MakeDurable(uint64_t number);

private:
    SqliteStore() = default;
    Status Run(const char* sql);

    sqlite3* db = nullptr;
    std::string file;
    bool created = false;
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> statements;
    bool deferring = false;  // the open transaction commits without a flush
    std::atomic<uint64_t> committed{0};
    std::atomic<uint64_t> durable{0};
    std::atomic<bool> failed{false};
    std::mutex flushMutex;      // guards what follows
    std::string failure;        // why the store failed
    sqlite3_vfs* vfs = nullptr;
    std::unique_ptr<char[]> walFile;  // the flush's own handle (an sqlite3_file), once opened
    std::string walPath;
    Status Failed();
    Status OpenWalFile();
    void RaiseDurable(uint64_t number);
    void MarkFailed(const std::string& why);  // under flushMutex
};

// Rolls back unless committed, so an error on any path leaves nothing half-written.
class Transaction {
public:
    explicit Transaction(SqliteStore& store) : store(store) { status = store.Begin(); }
    Transaction(SqliteStore& store, bool deferFlush) : store(store) { status = store.Begin(deferFlush); }
    ~Transaction() {
        if (!done && status.Ok()) store.Rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    const Status& Started() const { return status; }
    Status Commit() {
        done = true;
        return store.Commit();
    }

private:
    SqliteStore& store;
    Status status;
    bool done = false;
};

}  // namespace Core
