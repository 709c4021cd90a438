#pragma once
// Internal: listens on a connection of its own for what other connections wrote to the
// database ("mv_nodes", "mv_push", "mv_accounts") and hands each batch to the handler on
// its own thread, leaving out what the core's own connection wrote (the core told its
// subscribers of that already). A lost connection is made again, with waits growing to a few
// seconds; after it, and after a handler that failed, the handler is asked about everything.
#include <functional>
#include <memory>
#include <string>

#include "core/Store.h"

namespace Core {

class PgChangeFeed {
public:
    // Listens before it returns, so nothing written after that goes unseen.
    static Result<std::unique_ptr<PgChangeFeed>> Start(std::string url, std::function<int()> ownPid,
                                                       ChangesHandler handler, WarningSink warn = {});
    ~PgChangeFeed();  // stops; returns when the handler no longer runs
    PgChangeFeed(const PgChangeFeed&) = delete;
    PgChangeFeed& operator=(const PgChangeFeed&) = delete;

    struct Impl;

private:
    explicit PgChangeFeed(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace Core
