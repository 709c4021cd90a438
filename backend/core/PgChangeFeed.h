#pragma once
// Internal: listens on a connection of its own for what other connections wrote to the
// database ("mv_nodes", "mv_push", "mv_accounts") and hands each batch to the handler on
// its own thread, leaving out what the core's own connection wrote (the core told its
// subscribers of that already). A lost connection is made again, with waits growing to a few
// seconds; after it, and after a handler that failed, the handler is asked about everything.
//
// A write of a tree's row comes with the row's new text ("<version> v <key bytes> <key><text>",
// "<version> d <key bytes> <key>" for a removal), so that every version reaches the handler in
// commit order, however fast they follow each other. Text too long for a notice is kept a while
// in "mv_node_values" under its version ("<version> k ..."), and read from there.
#include <functional>
#include <memory>
#include <string>

#include "core/Store.h"

namespace Core {

class PgConnection;

class PgChangeFeed {
public:
    // Listens before it returns, so nothing written after that goes unseen.
    static Result<std::unique_ptr<PgChangeFeed>> Start(std::string url, std::function<int()> ownPid,
                                                       ChangesHandler handler, WarningSink warn = {});
    ~PgChangeFeed();  // stops; returns when the handler no longer runs
    // Makes what the announcements above need, where the database does not have it yet.
    static Status InstallAnnouncements(PgConnection& db);
    // The version the database gave its latest row write, anywhere: every write of a row
    // that commits after a read of it made before this gets a greater one. 0: not known.
    static uint64_t LatestVersion(Store& store);
    PgChangeFeed(const PgChangeFeed&) = delete;
    PgChangeFeed& operator=(const PgChangeFeed&) = delete;

    struct Impl;

private:
    explicit PgChangeFeed(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace Core
