#pragma once
// The one road from other threads to the frame thread: completions queued from any thread
// run at step 2 of the frame, one at a time, in arrival order.
#include <deque>
#include <functional>
#include <mutex>

namespace Engine {

class CompletionQueue {
public:
    using Task = std::function<void()>;

    void Post(Task task);  // any thread
    // Frame thread: runs the tasks queued before this call; tasks they post wait for the next run.
    int RunPending();
    bool Empty() const;

private:
    mutable std::mutex mutex;
    std::deque<Task> tasks;
};

}  // namespace Engine
