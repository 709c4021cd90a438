#pragma once
// Database writes from many connections committed together. Each write waits in a queue;
// the worker that finds no group being committed takes everything waiting as one group
// (one transaction, one flush to disk: BackendCore::SetGroup) and goes on taking groups
// while writes keep coming; the others hand in their write and are free at once. A write's
// answer comes after its group's commit, so nothing is acknowledged before it is on disk.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/BackendCore.h"

namespace Server {

struct WriteOutcome {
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
    explicit GroupCommit(Core::BackendCore& core, size_t largestGroup = 512) : core(core), largestGroup(largestGroup) {}

    // From a worker; may commit this and other writes before it returns.
    void Submit(QueuedWrite write);

private:
    void Commit(std::deque<QueuedWrite> group);

    Core::BackendCore& core;
    const size_t largestGroup;
    std::mutex mutex;
    std::deque<QueuedWrite> waiting;
    bool committing = false;
};

}  // namespace Server
