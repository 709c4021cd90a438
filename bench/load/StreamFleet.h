#pragma once
// The event streams held open while the writers write: most are idle, each on the record of
// one of a few accounts made for them; a few watch the records of some writers and time the
// notifications of their writes. Opened a bounded number at a time; each one that cannot
// open is counted under its reason.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "load/Connection.h"
#include "load/HttpWriter.h"
#include "load/LatencySamples.h"
#include "load/LoadOptions.h"
#include "load/Requests.h"
#include "load/StreamWatcher.h"

namespace Load {

// The local address of a connection: the index-th of a kind (block); nothing: the system's
// choice.
using SourceFor = std::function<std::optional<net::ip::address>(size_t block, size_t index)>;

// One server of the load.
struct ServerEndpoint {
    HttpTarget target;
    tcp::endpoint server;
};
enum SourceBlock : size_t { streamsBlock = 1, writersBlock = 2, accountsBlock = 3 };

struct StreamTotals {
    int asked = 0;
    int open = 0;
    std::map<std::string, int> failures;  // reason → streams
    int endedWhileWriting = 0;
    std::string firstEnd;
    LatencySamples notifications;       // the changes delivered in order, each to each open stream
    int64_t expectedNotifications = 0;  // measured writes of watched writers × their open streams
    int64_t changesWritten = 0;         // measured writes of the watched writers with a stream open
    int64_t skipped = 0;                // deliveries gone past: a newer value came in place of one readable
    int64_t outOfOrder = 0;             // values older than one delivered before them
    int watching = 0;                   // open streams on writers' records
};

class StreamFleet {
public:
    // A writer's stream goes through the server after the one writer i writes through
    // (servers[i % size]): the same one when there is one.
    StreamFleet(IoThreads& threads, const LoadOptions& options, std::vector<ServerEndpoint> servers,
                SourceFor sourceFor);

    // Signs up the idle streams' accounts; an error text when that fails.
    std::string MakeAccounts(const std::string& emailPrefix, const std::string& password);
    // Opens every stream (the first ones on the watched writers' records, on their loops);
    // returns when each has opened or failed.
    void Open(const std::vector<HttpWriter*>& givenWriters);
    // After the writers stopped: waits until every open stream on a writer's record has the
    // writer's last answered write, or until `deadline`, so that the last changes are counted.
    void AwaitLastChanges(Clock::time_point deadline);
    // Closes every stream on its loop and waits for that.
    void Stop();
    // After the loops stopped.
    StreamTotals Totals() const;

private:
    void OpenNext();
    void Resolved(size_t index, const std::string& error);

    IoThreads& threads;
    const LoadOptions& options;
    std::vector<ServerEndpoint> servers;
    SourceFor sourceFor;
    std::vector<Account> accounts;
    std::vector<HttpWriter*> writers;
    size_t watchedWriters = 0;
    size_t watched = 0;                  // streams on writers' records, the first ones
    std::vector<net::io_context*> ioOf;  // per stream
    std::vector<std::unique_ptr<StreamWatcher>> watchers;
    std::vector<char> opened;  // per stream, set on its loop
    std::atomic<size_t> next{0};
    std::shared_ptr<class Countdown> resolved;
    mutable std::mutex mutex;
    std::map<std::string, int> failures;
};

}  // namespace Load
