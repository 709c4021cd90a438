/*
 * Runs posted tasks one by one on a private thread and passes results back through the engine's
 * queue. One mutex guards the task list and flags; `wake` rouses the loop, `idle` releases those
 * waiting for it to drain. Stop() raises a flag, lets the loop empty the list, joins, then has
 * late results dropped.
 */
#include "cloud/SerialWorker.h"

#include "engine/CompletionQueue.h"

namespace Cloud {

// The thread starts in the initialiser list, so `thread` must stay the last member: Run() uses the
// mutex and flags at once.
SerialWorker::SerialWorker(Engine::CompletionQueue& queue) : queue(queue), thread([this] { Run(); }) {}

SerialWorker::~SerialWorker() { Stop(); }

void SerialWorker::Run() {
    std::unique_lock lock(mutex);
    const auto due = [&] { return stopping || !tasks.empty(); };
    while (true) {
        if (idleTask) {
            if (!wake.wait_for(lock, idleInterval, due)) {
                // Copied under the lock, since SetIdleTask may replace the original while the copy
                // runs unlocked.
                Task look = idleTask;
                running = true;
                lock.unlock();
                look();
                lock.lock();
                running = false;
                if (tasks.empty()) idle.notify_all();
                continue;
            }
        } else {
            wake.wait(lock, due);
        }
        if (tasks.empty()) break;  // stopping, and nothing left to carry out
        Task task = std::move(tasks.front());
        tasks.pop_front();
        running = true;
        lock.unlock();
        task();
        lock.lock();
        running = false;
        if (tasks.empty()) idle.notify_all();
    }
    finished = true;
    idle.notify_all();
}

void SerialWorker::Post(Task task) {
    if (!task) return;
    {
        std::lock_guard lock(mutex);
        if (stopping) return;
        tasks.push_back(std::move(task));
    }
    wake.notify_one();
}

void SerialWorker::ToFrame(Task step) {
    if (!step) return;
    // The step holds its own share of the flag, so it can still check it after the worker is
    // destroyed.
    queue.Post([alive = alive, step = std::move(step)] {
        if (*alive) step();
    });
}

void SerialWorker::SetIdleTask(std::chrono::milliseconds interval, Task task) {
    {
        std::lock_guard lock(mutex);
        idleInterval = interval;
        idleTask = std::move(task);
    }
    wake.notify_one();
}

void SerialWorker::WaitForIdle() {
    std::unique_lock lock(mutex);
    idle.wait(lock, [&] { return (tasks.empty() && !running) || finished; });
}

void SerialWorker::Stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    if (thread.joinable()) thread.join();
    *alive = false;
}

}  // namespace Cloud
