#pragma once
// Counts the load's connections down as their loops finish them; the main thread waits.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace Load {

class Countdown {
public:
    explicit Countdown(size_t count) : left(count) {}

    void Done() {
        std::lock_guard lock(mutex);
        if (left > 0 && --left == 0) changed.notify_all();
    }
    // True when the count reached zero before the deadline.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex);
        return changed.wait_until(lock, deadline, [this] { return left == 0; });
    }
    size_t Left() {
        std::lock_guard lock(mutex);
        return left;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    size_t left;
};

}  // namespace Load
