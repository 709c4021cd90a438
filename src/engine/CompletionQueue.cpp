/*
 * Collects tasks under a mutex and runs them in batches on the thread that calls RunPending. A
 * failing task is reported as text and the batch continues.
 */
#include "CompletionQueue.h"

#include <cstdio>
#include <exception>

namespace Engine {

void CompletionQueue::Post(Task task) {
    if (!task) return;
    std::lock_guard lock(mutex);
    tasks.push_back(std::move(task));
}

int CompletionQueue::RunPending(const ErrorHandler& onError) {
    std::deque<Task> batch;
    {
        std::lock_guard lock(mutex);
        // Swapping the queue out frees the lock before tasks run; a task that calls Post would
        // otherwise deadlock on this mutex.
        batch.swap(tasks);
    }
    int ran = 0;
    for (auto& task : batch) {
        std::string error;
        try {
            task();
        } catch (const std::exception& e) {
            error = e.what();
            // Empty text means success below, so a blank message needs a substitute.
            if (error.empty()) error = "exception without a message";
        } catch (...) { error = "exception of unknown type"; }
        ++ran;
        if (error.empty()) continue;
        error = "A queued completion failed: " + error;
        if (onError)
            onError(error);
        else
            std::fprintf(stderr, "error: %s\n", error.c_str());
    }
    return ran;
}

bool CompletionQueue::Empty() const {
    std::lock_guard lock(mutex);
    return tasks.empty();
}

}  // namespace Engine
