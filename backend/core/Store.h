#pragma once
// What the core's tables are kept in: one connection to SQLite (the default) or to
// PostgreSQL (several servers over one database). The modules of the core speak SQL through
// it; a statement is written in SQLite's dialect and a store that speaks another keeps its
// own form of each. Not thread-safe: the core serialises every use.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"

namespace Core {

class Statement {
public:
    virtual ~Statement() = default;
    virtual Statement& Bind(int index, std::string_view text) = 0;
    // The text is not copied where the store can avoid it: it must outlive the statement's run.
    virtual Statement& BindStatic(int index, std::string_view text) { return Bind(index, text); }
    virtual Statement& Bind(int index, int64_t number) = 0;
    virtual Statement& BindReal(int index, double number) = 0;
    virtual Statement& BindNull(int index) = 0;
    // A row is ready (true) or the statement is done (false); errors are values.
    virtual Result<bool> Step() = 0;
    Status Run() {  // steps to the end
        while (true) {
            Result<bool> step = Step();
            if (!step.Ok()) return Status::Fail(step.error);
            if (!step.value) return Status::Success();
        }
    }
    virtual std::string Text(int column) const = 0;
    virtual int64_t Int(int column) const = 0;
    virtual double Real(int column) const = 0;
    virtual bool IsNull(int column) const = 0;
    virtual void Reset() = 0;
};

// One write of a tree's row by another writer, as the store reports it with its value.
struct NodeWrite {
    std::string key;                   // "PlayerData/<id>", "Version"
    std::optional<std::string> value;  // the row's text after the write; none: removed
    bool known = true;                 // false: the value did not come with it (read the row now)
    uint64_t version = 0;              // from the database's count of row writes; 0: not known
};

// What other writers changed, as a store that can tell reports it.
struct StoreChanges {
    std::vector<std::string> nodes;       // keys of the tree's rows written ("PlayerData/<id>", "Version")
    std::vector<NodeWrite> written;       // where the store carries them: each write of those rows, in commit order
    std::vector<std::string> pushTokens;  // tokens that got push messages
    bool accounts = false;                // a session was signed out
    bool everything = false;              // changes may have gone unseen (a lost connection): look at all
};
using ChangesHandler = std::function<Status(const StoreChanges& changes)>;
// Where a store's own threads say what went wrong (one line each); empty: nowhere.
using WarningSink = std::function<void(const std::string& line)>;

class Store {
public:
    virtual ~Store() = default;

    // True when the database holds no schema yet: the caller creates it (and seeds) in one transaction.
    virtual bool IsNew() const = 0;
    virtual Status CreateSchema() = 0;
    // Names the database for messages (never with a password).
    virtual std::string Describe() const = 0;

    // A cached statement, reset and with its bindings cleared.
    virtual Result<Statement*> Prepare(const char* sql) = 0;
    virtual Status Exec(const char* sql) = 0;
    // Finishes every cached statement, so no read lingers between requests.
    virtual void ResetAll() = 0;
    // Changes when another connection commits to the file (never for this one's own commits).
    virtual Result<int64_t> DataVersion() = 0;

    virtual Status Begin() = 0;
    virtual Status Commit() = 0;
    virtual void Rollback() = 0;

    // Group commit. Commits are numbered (LastCommit counts them). A transaction begun this
    // way may commit without waiting for the disk; MakeDurable(n) returns once commit n and
    // every one before it is on disk, flushing if no one has yet, and may be called from any
    // thread. Every other commit is on disk when Commit returns. A store that cannot defer
    // begins an ordinary transaction.
    virtual Status BeginDeferringFlush() { return Begin(); }
    // A transaction that only reads (several lookups at once): it ends with Rollback.
    virtual Status BeginReading() { return Begin(); }
    virtual Status MakeDurable(uint64_t number) {
        RaiseDurable(std::min(number, LastCommit()));
        return Status::Success();
    }
    uint64_t LastCommit() const { return committed.load(); }
    uint64_t Durable() const { return durable.load(); }

    // In a transaction that will write the tree at these paths, before it reads what it
    // changes: keeps other connections' writes to the same records out until the commit. The
    // records of a group of writes are locked at once, in an order every transaction shares,
    // so two groups never wait for each other. A store whose transactions already exclude
    // each other does nothing.
    virtual Status LockForWrite(const std::vector<std::vector<std::string>>& paths) {
        (void)paths;
        return Status::Success();
    }
    // The same for a transaction that may write anywhere in the tree (a seed).
    virtual Status LockTreeForWrite() { return Status::Success(); }

    // File objects' bytes, for a store that keeps them itself (else they are files in the
    // bucket folder).
    virtual bool KeepsObjects() const { return false; }
    virtual Status PutObject(const std::string& name, std::string_view bytes) {
        (void)name, (void)bytes;
        return Status::Fail("this database keeps no objects");
    }
    virtual Result<std::optional<std::string>> ReadObject(const std::string& name) {
        (void)name;
        return Result<std::optional<std::string>>::Fail("this database keeps no objects");
    }

    // Starts reporting other connections' writes to `handler`, on a thread of the store's
    // own; a handler that fails is asked again about everything a moment later, and `warn`
    // hears why (and of a lost connection) once per run of failures. A store that cannot
    // tell does nothing.
    virtual Status WatchChanges(ChangesHandler handler, WarningSink warn = {}) {
        (void)handler, (void)warn;
        return Status::Success();
    }
    // Stops the reports; returns when the handler no longer runs.
    virtual void StopWatching() {}
    // A connection of its own to the same database, for reads that should not wait behind
    // this one (the change feed's, on the feed's thread); none where the store has no use
    // for one.
    virtual Result<std::unique_ptr<Store>> OpenReader() { return Result<std::unique_ptr<Store>>::Of(nullptr); }

protected:
    // A store's Commit calls this once the commit succeeded; returns the commit's number.
    uint64_t CountCommit(bool onDisk) {
        const uint64_t number = committed.fetch_add(1) + 1;
        if (onDisk) RaiseDurable(number);
        return number;
    }
    void RaiseDurable(uint64_t number) {
        uint64_t known = durable.load();
        while (known < number && !durable.compare_exchange_weak(known, number)) {}
    }

private:
    std::atomic<uint64_t> committed{0};
    std::atomic<uint64_t> durable{0};
};

// Lookups made at once, in one transaction that ends when this does.
class ReadTransaction {
public:
    explicit ReadTransaction(Store& store) : store(store), started(store.BeginReading().Ok()) {}
    ~ReadTransaction() {
        if (started) store.Rollback();
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Store& store;
    bool started;
};

// Rolls back unless committed, so an error on any path leaves nothing half-written.
class Transaction {
public:
    explicit Transaction(Store& store) : store(store) { status = store.Begin(); }
    Transaction(Store& store, bool deferFlush) : store(store) {
        status = deferFlush ? store.BeginDeferringFlush() : store.Begin();
    }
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
    Store& store;
    Status status;
    bool done = false;
};

}  // namespace Core
