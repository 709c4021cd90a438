#pragma once
// The core's tables in PostgreSQL, for several servers over one database. One connection
// for the core's statements, made again when it is lost (between transactions), and one
// more that listens for what the other servers write (PgChangeFeed). Transactions are READ
// COMMITTED; a write of the tree first locks its record (advisory locks, held to the commit),
// so a compare-and-set holds across servers; file objects are kept in the database, so the
// servers share no folder. The schema is made on first open, under a lock, by one server;
// a newer schema than this program's is refused.
#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "core/PgConnection.h"
#include "core/PgDialect.h"
#include "core/Store.h"

namespace Core {

class PgChangeFeed;
class PgStatement;

class PgStore : public Store {
public:
    static Result<std::unique_ptr<PgStore>> Open(const std::string& url);
    ~PgStore() override;

    bool IsNew() const override { return created; }
    Status CreateSchema() override;
    std::string Describe() const override { return described; }

    Result<Statement*> Prepare(const char* sql) override;
    Status Exec(const char* sql) override;
    void ResetAll() override;
    Result<int64_t> DataVersion() override { return Result<int64_t>::Of(0); }

    Status Begin() override;
    Status Commit() override;
    void Rollback() override;
    Status LockForWrite(const std::vector<std::vector<std::string>>& paths) override;
    Status LockTreeForWrite() override;

    bool KeepsObjects() const override { return true; }
    Status PutObject(const std::string& name, std::string_view bytes) override;
    Result<std::optional<std::string>> ReadObject(const std::string& name) override;

    Status WatchChanges(ChangesHandler handler, WarningSink warn) override;
    void StopWatching() override;
    Result<std::unique_ptr<Store>> OpenReader() override;

    // For the migration, which copies into the tables in one transaction of this connection.
    PgConnection& Connection() { return *connection; }
    bool InTransaction() const { return inTransaction; }
    // Connects again when the connection was lost and no transaction is open.
    Status EnsureConnected();

private:
    friend class PgStatement;
    PgStore();
    void ReleaseSchemaLock();

    std::string url;
    std::string described;
    std::unique_ptr<PgConnection> connection;
    uint64_t generation = 1;  // of the connection; prepared statements belong to one
    bool inTransaction = false;
    bool created = false;
    bool schemaLockHeld = false;
    std::map<std::string, std::unique_ptr<PgStatement>, std::less<>> statements;
    uint64_t nextName = 1;
    std::atomic<int> ownPid{0};  // the core connection's server process, read by the feed
    std::unique_ptr<PgChangeFeed> feed;
};

}  // namespace Core
