/*
 * Checks the worker that runs posted tasks one by one on its own thread and hands their results
 * back through a CompletionQueue. A result waits there until RunPending is called, and runs on the
 * thread that calls it. The tests let tasks write to plain locals without a lock, so they read
 * them after WaitForIdle or once the worker is gone. Stop ends the taking of tasks, and what is
 * handed back after that has no effect.
 */
#include "cloud/SerialWorker.h"

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/CompletionQueue.h"

namespace {

using Cloud::SerialWorker;

TEST(SerialWorker, TasksRunOneAtATimeInPostingOrderOnAThreadOfTheirOwn) {
    Engine::CompletionQueue queue;
    SerialWorker worker(queue);
    std::vector<int> order;
    std::set<std::thread::id> threads;
    std::atomic<int> running{0};
    bool overlapped = false;
    for (int i = 0; i < 50; ++i) {
        worker.Post([&, i] {
            // The count includes the task itself, so anything over 1 means another task was
            // between its ++ and --.
            overlapped |= ++running > 1;
            order.push_back(i);
            threads.insert(std::this_thread::get_id());
            --running;
        });
    }
    worker.WaitForIdle();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

TEST(SerialWorker, WhatTasksHandBackRunsWhenTheFrameRunsTheQueue) {
    Engine::CompletionQueue queue;
    SerialWorker worker(queue);
    std::vector<int> results;
    std::thread::id ranOn;
    worker.Post([&] {
        worker.Complete<int>(
            [&](const int& value) {
                results.push_back(value);
                ranOn = std::this_thread::get_id();
            },
            5);
        worker.Complete<int>({}, 6);  // nobody waits for it: nothing is queued
    });
    worker.WaitForIdle();
    EXPECT_TRUE(results.empty());
    // One and not two: the completion without a callback was not queued.
    EXPECT_EQ(queue.RunPending(), 1);
    EXPECT_EQ(results, std::vector<int>{5});
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(SerialWorker, WaitForIdleWaitsForTheTaskThatIsRunning) {
    Engine::CompletionQueue queue;
    SerialWorker worker(queue);
    std::atomic<bool> finished{false};
    worker.Post([&] {
        // Keeps the task running while WaitForIdle is called; a wait that looked just at the tasks
        // not yet started would return too early.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished = true;
    });
    worker.WaitForIdle();
    EXPECT_TRUE(finished);
}

TEST(SerialWorker, StoppingCarriesOutTheWaitingTasksAndDropsWhatTheyHandBack) {
    Engine::CompletionQueue queue;
    int ran = 0;
    int handedBack = 0;
    {
        SerialWorker worker(queue);
        std::promise<void> gate;
        std::shared_future<void> open = gate.get_future().share();
        worker.Post([open] { open.wait(); });  // holds the others back until the worker is stopping
        for (int i = 0; i < 3; ++i) {
            worker.Post([&] {
                ++ran;
                worker.ToFrame([&] { ++handedBack; });
            });
        }
        // Has to come before the wait below: the first task would otherwise not return, nor the
        // three behind it run.
        gate.set_value();
        worker.Stop();
        worker.Post([&] { ++ran; });  // after Stop: ignored
        worker.WaitForIdle();
    }
    EXPECT_EQ(ran, 3);
    // RunPending counts entries that do nothing too. The worker is already destroyed here, so a
    // queued entry must be able to tell it has stopped without touching it.
    EXPECT_EQ(queue.RunPending(), 3);  // queued, but they find the worker stopped
    EXPECT_EQ(handedBack, 0);
}

}  // namespace
