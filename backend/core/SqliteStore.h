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
#include <vector>

#include "core/Store.h"

struct sqlite3;
struct sqlite3_file;
struct sqlite3_stmt;
struct sqlite3_vfs;

namespace Core {

constexpr int schemaVersion = 4;

class SqliteStatement : public Statement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement) : db(db), statement(statement) {}
    Statement& Bind(int index, std::string_view text) override;
    Statement& BindStatic(int index, std::string_view text) override;
    Statement& Bind(int index, int64_t number) override;
    Statement& BindReal(int index, double number) override;
    Statement& BindNull(int index) override;
    Result<bool> Step() override;
    std::string Text(int column) const override;
    int64_t Int(int column) const override;
    double Real(int column) const override;
    bool IsNull(int column) const override;
    void Reset() override;

private:
    friend class SqliteStore;
    sqlite3* db;
    sqlite3_stmt* statement;
};

class SqliteStore : public Store {
public:
    // file ":memory:" keeps the database in memory (tests).
    static Result<std::unique_ptr<SqliteStore>> Open(const std::string& file);
    ~SqliteStore();
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    bool IsNew() const override { return created; }
    Status CreateSchema() override;
    std::string Describe() const override { return file; }
    const std::string& File() const { return file; }

    Result<Statement*> Prepare(const char* sql) override;
    Status Exec(const char* sql) override;
    void ResetAll() override;
    Result<int64_t> DataVersion() override;

    Status Begin() override;
    // Runs an upgrade script from schema version `from` in its own transaction.
    Status EnsurePendingIndex();
    Status Upgrade(int64_t from, const char* sql);
    Status Commit() override;
    void Rollback() override;

    // A deferred commit leaves its pages in the WAL file unflushed (synchronous NORMAL);
    // MakeDurable flushes the WAL, which puts every commit before it on disk at once. It runs
    // on a handle of its own on the WAL file, so without the core's lock. A failed flush
    // leaves the store failed: what was written may be lost, so no later commit or flush
    // succeeds (a restart recovers what the disk kept).
    Status BeginDeferringFlush() override;
    Status BeginReading() override;
    Status MakeDurable(uint64_t number) override;

private:
    SqliteStore() = default;
    Status Begin(bool deferFlush);
    Status Run(const char* sql);

    sqlite3* db = nullptr;
    std::string file;
    bool created = false;
    std::map<std::string, std::unique_ptr<SqliteStatement>, std::less<>> statements;
    bool deferring = false;      // the open transaction commits without a flush
    int64_t changesAtBegin = 0;  // rows changed on the connection before the open transaction
    std::atomic<bool> failed{false};
    std::mutex flushMutex;  // guards what follows
    std::string failure;    // why the store failed
    sqlite3_vfs* vfs = nullptr;
    // The flushes' own handles (sqlite3_file) on the WAL, one per flush running at once.
    std::vector<std::unique_ptr<char[]>> idleWalFiles;
    bool walFolderSynced = false;
    std::string walPath;
    Status Failed();
    Result<std::unique_ptr<char[]>> OpenWalFile();
    void MarkFailed(const std::string& why);  // under flushMutex
};

}  // namespace Core
