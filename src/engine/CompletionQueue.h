#pragma once
// The one road from other threads to the frame thread: completions queued from any thread
// run at step 2 of the frame, one at a time, in arrival order.
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace Engine {

class CompletionQueue {
public:
    using Task = std::function<void()>;
    using ErrorHandler = std::function<void(const std::string&)>;

    void Post(Task task);  // any thread; an empty task is ignored
    // Frame thread: runs the tasks queued before this call; tasks they post wait for the next run.
    // A task that throws does not stop the others: its error text goes to onError, or to
    // standard error when no handler is given. Returns the number of tasks run.
    int RunPending(const ErrorHandler& onError = {});
    bool Empty() const;

private:
    mutable std::mutex mutex;
    std::deque<Task> tasks;
};

}  // namespace Engine
