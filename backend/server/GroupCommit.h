#pragma once
// Database writes from many connections committed together. Each write waits in a queue;
// the committing thread takes everything waiting as one group (one transaction, one flush
// to disk: BackendCore::SetGroup), and while that group is on its way to the disk the next
// one gathers. A write's answer comes after its group's commit, so nothing is acknowledged
// before it is on disk.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/BackendCore.h"

namespace Server {

struct WriteOutcome {
    bool stopping = false;                   // the server stops: nothing was written
    std::optional<Core::Identity> identity;  // absent: the token names no live session
    bool expired = false;                    // ... because the session is past its time
    Core::Result<std::string> written;       // the core's answer, when the caller was known
};

struct QueuedWrite {
    std::string idToken;  // checked in the group, just before the write
    Core::PreparedWrite write;
    std::optional<std::string> ifMatch;
    bool wantTag = false;
    // Runs on the committing thread after the group's commit; it should only hand the answer on.
    std::function<void(WriteOutcome)> done;
};

class GroupCommit {
public:
    explicit GroupCommit(Core::BackendCore& core, size_t largestGroup = 512);
    ~GroupCommit();  // Stop
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    // From any thread; never waits for the disk.
    void Submit(QueuedWrite write);
    // Commits what waits, then ends the committing thread; later writes are answered as
    // stopping. Safe to call more than once.
    void Stop();

private:
    void Run();
    void Commit(std::deque<QueuedWrite> group);

    Core::BackendCore& core;
    const size_t largestGroup;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<QueuedWrite> waiting;
    bool stopping = false;
    std::thread committer;
};

}  // namespace Server
