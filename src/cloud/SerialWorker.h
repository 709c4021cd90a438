#pragma once
// A transport's requests, run one at a time in the order they were posted on a thread of
// their own; what they hand back runs on the frame thread, through the engine's completion
// queue (which must outlive the worker). Stopping carries out the requests still waiting
// first (a last save is not lost); what they hand back afterwards is dropped, so nothing
// reaches a transport that is gone.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Engine {
class CompletionQueue;
}

namespace Cloud {

class SerialWorker {
public:
    using Task = std::function<void()>;

    explicit SerialWorker(Engine::CompletionQueue& queue);
    // Stops first.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // Any thread but the worker's own; ignored once stopped.
    void Post(Task task);
    // Any thread: runs `step` on the frame thread, unless the worker has stopped by then.
    void ToFrame(Task step);
    // Hands `result` to `done` on the frame thread; nothing when `done` is empty.
    template <class R>
    void Complete(std::function<void(const R&)> done, R result) {
        if (!done) return;
        ToFrame([done = std::move(done), result = std::move(result)] { done(result); });
    }
    // Runs `task` on the worker whenever no request has come for `interval` (a look for what
    // other processes wrote, say); empty turns it off.
    void SetIdleTask(std::chrono::milliseconds interval, Task task);
    // Blocks until every task posted so far has run, or the worker has ended; never call it
    // from the worker.
    void WaitForIdle();
    // Frame thread: carries out the waiting tasks, then ends the thread. Idempotent.
    void Stop();

private:
    void Run();

    Engine::CompletionQueue& queue;
    // Read and written on the frame thread only; shared so that handed-back steps can check it.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Task> tasks;
    Task idleTask;
    std::chrono::milliseconds idleInterval{0};
    bool running = false;
    bool stopping = false;
    bool finished = false;  // the thread has left its loop
    std::thread thread;
};

}  // namespace Cloud
