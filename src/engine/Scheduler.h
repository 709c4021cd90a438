#pragma once
// Pending delayed calls and sequence waits of all behaviours, run at phase 5 of the frame.
// An entry is stale once its behaviour is destroyed or has been disabled since (its epoch
// moved on); stale entries are dropped without running.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Sequence.h"

namespace Engine {

class Behaviour;
class Component;
class Log;

struct SequenceRun {
    Sequence sequence;
    size_t next = 0;  // step to run when the current wait is over
    bool running = true;
    std::weak_ptr<Component* const> owner;
    uint64_t epoch = 0;
};

class Scheduler {
public:
    explicit Scheduler(Log& log) : log(log) {}

    // Seconds within this of the wait count as passed, so that frame times that do not add
    // up exactly in binary still fire on the intended frame.
    static constexpr double Tolerance = 1e-5;

    uint64_t AddDelay(Behaviour& owner, float seconds, std::function<void()> callback, int64_t frame, double now);
    void Cancel(uint64_t id);
    SequenceHandle Start(Behaviour& owner, Sequence sequence, int64_t frame, double now);
    // Runs what is due at this frame: made in an earlier frame, and its wait has passed.
    void RunDue(int64_t frame, double now);
    size_t PendingCount() const { return entries.size(); }

    static bool OwnerCurrent(const std::weak_ptr<Component* const>& owner, uint64_t epoch);

private:
    struct Entry {
        uint64_t id = 0;
        std::weak_ptr<Component* const> owner;
        uint64_t epoch = 0;
        int64_t frame = 0;
        double start = 0;
        float wait = 0;
        std::function<void()> callback;
        std::shared_ptr<SequenceRun> run;  // set for a sequence's wait
        bool done = false;
    };
    // Runs actions until the next wait (scheduled) or the end.
    void Advance(const std::shared_ptr<SequenceRun>& run, int64_t frame, double now);
    uint64_t Push(Entry entry);

    Log& log;
    std::vector<Entry> entries;  // in the order they were made
    uint64_t nextId = 1;
};

}  // namespace Engine
