#include "server/GroupCommit.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <iostream>

namespace Server {

GroupCommit::GroupCommit(Core::BackendCore& core, size_t largestGroup, std::function<void(const std::string&)> log)
    : core(core),
      largestGroup(largestGroup),
      log(std::move(log)),
      committer([this] { RunCommitter(); }),
      flusher([this] { RunFlusher(); }) {}

namespace {

std::string Why(const std::exception_ptr& fault) {
    try {
        std::rethrow_exception(fault);
    } catch (const std::exception& error) { return error.what(); } catch (...) {
        return "an unknown fault";
    }
}

}  // namespace

void GroupCommit::AnswerFailed(std::deque<QueuedWrite>& writes, size_t from, const std::string& why) {
    const std::string line = "500 group commit: " + why + "; " +
                             std::to_string(writes.size() - std::min(from, writes.size())) +
                             " writes answered with the error";
    if (log)
        log(line);
    else
        std::cerr << "mealvillaged: " << line << "\n";
    const AnswerBatch batch;
    for (size_t i = from; i < writes.size(); ++i) {
        WriteOutcome outcome;
        outcome.written = Core::Result<std::string>::Fail("internal error in a group of writes: " + why);
        try {
            if (writes[i].done) writes[i].done(std::move(outcome));
        } catch (...) {
            // An answer that cannot be handed on must not stop the others' answers.
        }
    }
}

namespace {
thread_local AnswerBatch* activeBatch = nullptr;
}  // namespace

AnswerBatch::AnswerBatch() : outer(activeBatch) { activeBatch = this; }

AnswerBatch::~AnswerBatch() {
    activeBatch = outer;
    for (Place& place : places) {
        try {
            place.post(std::move(place.jobs));
        } catch (...) {
            // Out of memory: the other places still get their answers.
        }
    }
}

bool AnswerBatch::Add(const void* where, std::function<void()>& job, const std::function<void(Jobs)>& post) {
    AnswerBatch* batch = activeBatch;
    if (!batch) return false;
    for (Place& place : batch->places) {
        if (place.where == where) {
            place.jobs.push_back(std::move(job));
            return true;
        }
    }
    batch->places.push_back(Place{where, post, {}});
    batch->places.back().jobs.push_back(std::move(job));
    return true;
}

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
    flushWake.notify_one();
    if (flusher.joinable()) flusher.join();
}

void GroupCommit::RunCommitter() {
    pthread_setname_np(pthread_self(), "mv-commit");  // as top -H and perf show it
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !waiting.empty(); });
        if (waiting.empty()) break;  // stopping, and nothing left to commit
        std::deque<QueuedWrite> writes;
        if (waiting.size() <= largestGroup) {
            writes.swap(waiting);
        } else {
            while (writes.size() < largestGroup) {
                writes.push_back(std::move(waiting.front()));
                waiting.pop_front();
            }
        }
        lock.unlock();
        std::optional<Committed> group;
        try {
            group = Commit(writes);
        } catch (...) {
            // Only running out of memory gets here: what is left is answered, and the next group
            // must still be committed.
            AnswerFailed(writes, 0, Why(std::current_exception()));
        }
        if (group) {
            std::lock_guard flushing(flushMutex);
            committed.push_back(std::move(*group));
            if (committed.size() == 1) flushWake.notify_one();
        }
        lock.lock();
    }
    lock.unlock();
    std::lock_guard flushing(flushMutex);
    committerDone = true;
    flushWake.notify_one();
}

void GroupCommit::RunFlusher() {
    pthread_setname_np(pthread_self(), "mv-flush");
    std::unique_lock lock(flushMutex);
    for (;;) {
        flushWake.wait(lock, [this] { return committerDone || !committed.empty(); });
        if (committed.empty()) return;  // the committer has ended, and everything is answered
        Committed group = std::move(committed.front());
        committed.pop_front();
        lock.unlock();
        try {
            Finish(group);
        } catch (...) {
            // Only running out of memory gets here: the rest of this group is answered with the
            // error, and the next group must still be answered.
            AnswerFailed(group.writes, group.answered, Why(std::current_exception()));
        }
        lock.lock();
    }
}

GroupCommit::Committed GroupCommit::Commit(std::deque<QueuedWrite>& writes) {
    Committed group;
    group.outcomes.resize(writes.size());
    // Checked here, not when the requests came in, so a sign-out that committed before the
    // group is seen.
    std::vector<std::string> tokens;
    tokens.reserve(writes.size());
    for (const QueuedWrite& write : writes) tokens.push_back(write.idToken);
    std::vector<Core::Result<Core::Identity>> identities = core.AuthenticateAll(tokens);
    std::vector<Core::GroupWrite> members;
    members.reserve(writes.size());
    for (size_t i = 0; i < writes.size(); ++i) {
        if (!identities[i].Ok()) {
            Core::Result<std::optional<int64_t>> session = core.SessionExpires(writes[i].idToken);
            group.outcomes[i].expired = session.Ok() && session.value.has_value();
            continue;
        }
        group.outcomes[i].identity = identities[i].value;
        WriteIds::Outcome claim;
        // Claimed here, on the one committing thread, so a write sent again is never done
        // twice, whichever group either lands in.
        if (!writes[i].writeId.empty() && !identities[i].value.userId.empty() &&
            !ids.Claim(identities[i].value.userId, writes[i].writeId, claim)) {
            group.repeats.emplace_back(i, std::move(claim));
            continue;
        }
        // The write stays with the group too, so its value is freed on the flushing thread.
        members.push_back(Core::GroupWrite{std::move(identities[i].value), writes[i].write,
                                           std::move(writes[i].ifMatch), writes[i].wantTag, writes[i].resolve});
        group.members.push_back(i);
        group.claims.push_back(std::move(claim));
    }
    if (!members.empty()) group.group = core.CommitGroup(std::move(members));
    group.writes = std::move(writes);
    return group;
}

void GroupCommit::Finish(Committed& group) {
    if (!group.members.empty()) {
        std::vector<Core::Result<std::string>> results = core.FinishGroup(std::move(group.group));
        for (size_t k = 0; k < group.members.size(); ++k) {
            WriteOutcome& outcome = group.outcomes[group.members[k]];
            outcome.written = k < results.size() ? std::move(results[k])
                                                 : Core::Result<std::string>::Fail("internal error in a group");
            if (group.claims[k]) {
                ids.Settle(outcome.identity->userId, group.writes[group.members[k]].writeId, group.claims[k],
                           outcome.written);
            }
        }
    }
    // Groups finish in order, so the first write with an id has its answer by now, unless
    // its group was lost: then nothing of it was written, and the id is free again.
    for (auto& [i, claim] : group.repeats) {
        WriteOutcome& outcome = group.outcomes[i];
        if (!claim->has_value()) {
            ids.Settle(outcome.identity->userId, group.writes[i].writeId, claim,
                       Core::Result<std::string>::Fail("database error: the first write with this id was lost"));
        }
        outcome.written = **claim;
        outcome.replayed = outcome.written.Ok();
    }
    const AnswerBatch batch;
    for (size_t i = 0; i < group.writes.size(); ++i) {
        group.answered = i + 1;
        try {
            group.writes[i].done(std::move(group.outcomes[i]));
        } catch (...) {
            // An answer that cannot be handed on must not stop the others' answers.
        }
    }
}

}  // namespace Server
