#pragma once
// A timed sequence: actions separated by waits of game time, started on a behaviour
// (Behaviour::StartSequence), which owns it while it runs.
//
//   Sequence().Do(showIntact).Wait(0.5f).Do(showBroken).Wait(1).Do(hideAll)
//
// Starting runs the actions before the first wait at once, inside the start call; each
// later action runs at phase 5 of the first frame at which its wait has passed. A sequence
// that ends with a wait counts as running until that wait is over. Wait(0) resumes on the
// next frame.
#include <functional>
#include <memory>
#include <vector>

namespace Engine {

class Sequence {
public:
    Sequence& Do(std::function<void()> action);
    Sequence& Wait(float seconds);  // negative or not a number counts as 0
    bool Empty() const { return steps.empty(); }

private:
    friend class Scheduler;
    struct Step {
        bool isWait = false;
        float seconds = 0;
        std::function<void()> action;
    };
    std::vector<Step> steps;
};

struct SequenceRun;

// Names one started sequence. Empty when the start was refused.
class SequenceHandle {
public:
    SequenceHandle() = default;
    explicit SequenceHandle(std::weak_ptr<SequenceRun> run) : run(std::move(run)) {}
    // False once it has ended, was stopped, or its behaviour was disabled or destroyed.
    bool IsRunning() const;
    void Stop();

private:
    std::weak_ptr<SequenceRun> run;
};

}  // namespace Engine
