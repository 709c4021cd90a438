#include "server/GroupCommit.h"

#include <vector>

namespace Server {

GroupCommit::GroupCommit(Core::BackendCore& core, size_t largestGroup)
    : core(core), largestGroup(largestGroup), committer([this] { Run(); }) {}

GroupCommit::~GroupCommit() { Stop(); }

void GroupCommit::Submit(QueuedWrite write) {
    {
        std::lock_guard lock(mutex);
        if (!stopping) {
            waiting.push_back(std::move(write));
            if (waiting.size() == 1) wake.notify_one();
            return;
        }
    }
    WriteOutcome outcome;
    outcome.stopping = true;
    write.done(std::move(outcome));
}

void GroupCommit::Stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    if (committer.joinable()) committer.join();
}

void GroupCommit::Run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !waiting.empty(); });
        if (waiting.empty()) return;  // stopping, and nothing left to commit
        std::deque<QueuedWrite> group;
        while (!waiting.empty() && group.size() < largestGroup) {
            group.push_back(std::move(waiting.front()));
            waiting.pop_front();
        }
        lock.unlock();
        try {
            Commit(std::move(group));
        } catch (...) {
            // Only running out of memory gets here; the next group must still be committed.
        }
        lock.lock();
    }
}

void GroupCommit::Commit(std::deque<QueuedWrite> group) {
    std::vector<WriteOutcome> outcomes(group.size());
    std::vector<Core::GroupWrite> writes;
    std::vector<size_t> members;
    writes.reserve(group.size());
    // Checked here, not when the requests came in, so a sign-out that committed before the
    // group is seen.
    std::vector<std::string> tokens;
    tokens.reserve(group.size());
    for (const QueuedWrite& write : group) tokens.push_back(write.idToken);
    std::vector<Core::Result<Core::Identity>> identities = core.AuthenticateAll(tokens);
    for (size_t i = 0; i < group.size(); ++i) {
        if (!identities[i].Ok()) {
            Core::Result<std::optional<int64_t>> session = core.SessionExpires(group[i].idToken);
            outcomes[i].expired = session.Ok() && session.value.has_value();
            continue;
        }
        outcomes[i].identity = identities[i].value;
        writes.push_back(Core::GroupWrite{std::move(identities[i].value), std::move(group[i].write),
                                          std::move(group[i].ifMatch), group[i].wantTag});
        members.push_back(i);
    }
    if (!writes.empty()) {
        std::vector<Core::Result<std::string>> results = core.SetGroup(std::move(writes));
        for (size_t k = 0; k < members.size() && k < results.size(); ++k) {
            outcomes[members[k]].written = std::move(results[k]);
        }
    }
    for (size_t i = 0; i < group.size(); ++i) {
        try {
            group[i].done(std::move(outcomes[i]));
        } catch (...) {
            // An answer that cannot be handed on must not stop the others' answers.
        }
    }
}

}  // namespace Server
