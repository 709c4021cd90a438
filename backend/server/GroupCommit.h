#pragma once
// Database writes from many connections committed together. Each write waits in a queue;
// the committing thread takes everything waiting as one group and commits it in one
// transaction (BackendCore::CommitGroup), while the next group gathers; the flushing thread
// waits for the disk (one flush for every group committed meanwhile: FinishGroup) and then
// answers the group's writes. So the disk's time overlaps the next group's work, and
// nothing is acknowledged before it is on disk. Threads of their own: a network thread
// that waited for the disk would stop serving its connections meanwhile.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/BackendCore.h"
#include "server/WriteIds.h"

namespace Server {

struct WriteOutcome {
    bool stopping = false;                   // the server stops: nothing was written
    std::optional<Core::Identity> identity;  // absent: the token names no live session
    bool expired = false;                    // ... because the session is past its time
    Core::Result<std::string> written;       // the core's answer, when the caller was known
    // The caller's write with this id was done before: nothing was written now.
    bool replayed = false;
};

struct QueuedWrite {
    std::string idToken;  // checked in the group, just before the write
    Core::PreparedWrite write;
    std::optional<std::string> ifMatch;
    bool wantTag = false;
    // Set: the value is made in the group's transaction from the one stored (GroupWrite::resolve).
    std::function<Core::Result<std::string>(const std::optional<std::string>& json)> resolve = {};
    // Set: the write is done at most once (WriteIds); sent again, it gets the first one's answer.
    std::string writeId;
    // Runs on the flushing thread once the group is on disk; it should only hand the answer on.
    std::function<void(WriteOutcome)> done;
};

// The answers of one group, gathered by where they go: each network thread is woken once for
// the group, not once for each write. Active on the thread that made it, until it ends.
class AnswerBatch {
public:
    using Jobs = std::vector<std::function<void()>>;
    AnswerBatch();
    ~AnswerBatch();  // hands each place its jobs, in the order they came
    AnswerBatch(const AnswerBatch&) = delete;
    AnswerBatch& operator=(const AnswerBatch&) = delete;

    // Gathers the job for `where` (the first job for a place brings the way to post there);
    // false when no batch is active on this thread: the caller posts the job itself.
    static bool Add(const void* where, std::function<void()>& job, const std::function<void(Jobs)>& post);

private:
    struct Place {
        const void* where;
        std::function<void(Jobs)> post;
        Jobs jobs;
    };
    std::vector<Place> places;
    AnswerBatch* outer;
};

class GroupCommit {
public:
    // `log` hears of a group that failed on the way (one line each); empty: standard error.
    explicit GroupCommit(Core::BackendCore& core, size_t largestGroup = 512,
                         std::function<void(const std::string&)> log = {});
    ~GroupCommit();  // Stop
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    // From any thread; never waits for the disk.
    void Submit(QueuedWrite write);
    // Commits and answers what waits, then ends the threads; later writes are answered as
    // stopping. Safe to call more than once.
    void Stop();

private:
    // A group on its way to the disk, with its writes' answers so far.
    struct Committed {
        Core::CommittedGroup group;
        std::deque<QueuedWrite> writes;
        std::vector<WriteOutcome> outcomes;
        std::vector<size_t> members;            // the writes in the core's group, in its order
        std::vector<WriteIds::Outcome> claims;  // of each member: its id's outcome, when it has an id
        std::vector<std::pair<size_t, WriteIds::Outcome>> repeats;  // writes whose id was claimed before
        size_t answered = 0;                                        // writes handed their answer, in order
    };

    void RunCommitter();
    void RunFlusher();
    // Both leave what they did not answer in their argument when they throw.
    Committed Commit(std::deque<QueuedWrite>& writes);
    void Finish(Committed& committed);
    // A group that failed on the way: every write not yet answered gets the error, and it is said.
    void AnswerFailed(std::deque<QueuedWrite>& writes, size_t from, const std::string& why);

    Core::BackendCore& core;
    const size_t largestGroup;
    std::function<void(const std::string&)> log;
    WriteIds ids;
    // The writes coming in and the groups going to the disk each have a lock of their own, so
    // a network thread queueing a write never waits behind the flushing thread.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<QueuedWrite> waiting;
    bool stopping = false;
    std::mutex flushMutex;
    std::condition_variable flushWake;
    std::deque<Committed> committed;
    bool committerDone = false;
    std::thread committer;
    std::thread flusher;
};

}  // namespace Server
