/*
 * Checks a queue that takes tasks from several threads and runs them on the thread that calls
 * RunPending. A run covers the tasks waiting when it starts and returns how many it ran, so work
 * posted meanwhile is left for the next run. A task that throws is passed to the error callback as
 * text and does not stop those behind it.
 */
#include "engine/CompletionQueue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace Engine {
namespace {

TEST(CompletionQueueTest, KeepsEachThreadsOrder) {
    CompletionQueue queue;
    constexpr int Threads = 4, PerThread = 500;
    std::vector<std::pair<int, int>> ran;  // touched on this thread only, inside RunPending
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t)
        posters.emplace_back([&, t] {
            // The numbers are copied into the task, because it runs after this thread has ended.
            for (int i = 0; i < PerThread; ++i) queue.Post([&ran, t, i] { ran.emplace_back(t, i); });
        });
    for (auto& poster : posters) poster.join();

    EXPECT_EQ(queue.RunPending(), Threads * PerThread);
    ASSERT_EQ(ran.size(), size_t{Threads * PerThread});
    // The threads may interleave freely, so the next number is tracked for each thread on its own.
    std::vector<int> next(Threads, 0);
    for (auto [t, i] : ran) EXPECT_EQ(i, next[t]++) << "thread " << t;
    EXPECT_TRUE(queue.Empty());
}

TEST(CompletionQueueTest, TasksPostedDuringARunWaitForTheNext) {
    CompletionQueue queue;
    std::vector<std::string> ran;
    queue.Post([&] {
        ran.push_back("first");
        queue.Post([&] { ran.push_back("posted by first"); });
    });
    queue.Post([&] { ran.push_back("second"); });

    EXPECT_EQ(queue.RunPending(), 2);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(queue.Empty());
    EXPECT_EQ(queue.RunPending(), 1);
    EXPECT_EQ(ran.back(), "posted by first");
    EXPECT_EQ(queue.RunPending(), 0);
}

TEST(CompletionQueueTest, ThrowingTaskIsReportedAndTheRestStillRun) {
    CompletionQueue queue;
    std::vector<std::string> errors;
    int after = 0;
    queue.Post([] { throw std::runtime_error("record missing"); });
    queue.Post([] { throw 42; });
    queue.Post([&] { ++after; });
    queue.Post({});  // ignored

    // The two throwing tasks count as run, the empty one does not: 3, not 4.
    EXPECT_EQ(queue.RunPending([&](const std::string& e) { errors.push_back(e); }), 3);
    EXPECT_EQ(after, 1);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "A queued completion failed: record missing");
    EXPECT_EQ(errors[1], "A queued completion failed: exception of unknown type");
}

}  // namespace
}  // namespace Engine
