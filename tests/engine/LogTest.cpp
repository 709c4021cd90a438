/*
 * Checks the log's sinks and the helpers built on them: LogCapture for tests, CollapseRepeats for
 * runs of equal lines, and GameLog, which finds the log to write to. A written line goes to each
 * registered sink with its level, and a sink may call back into the log. The tests also cover
 * writers on several threads and the fallback to standard error when no runtime is alive.
 */
#include "engine/Log.h"

#include <gtest/gtest.h>

#include "engine/GameLog.h"
#include "engine/Runtime.h"

#include <thread>
#include <vector>

namespace Engine {
namespace {

TEST(LogTest, LevelNames) {
    EXPECT_EQ(LogLevelName(LogLevel::Info), "info");
    EXPECT_EQ(LogLevelName(LogLevel::Warning), "warning");
    EXPECT_EQ(LogLevelName(LogLevel::Error), "error");
}

// Contains needs the same level and the complete text, while ContainsPart accepts a piece of the
// text at that level.
TEST(LogTest, CaptureMatchesWholeLinesAtTheirLevel) {
    Log log;
    LogCapture capture(log);
    log.Warning("Debug mode is True");
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "Debug mode is True"));
    EXPECT_FALSE(capture.Contains(LogLevel::Error, "Debug mode is True"));
    EXPECT_FALSE(capture.Contains(LogLevel::Warning, "Debug mode is"));
    EXPECT_TRUE(capture.ContainsPart(LogLevel::Warning, "mode is"));
    capture.Clear();
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(LogTest, RemovedSinkHearsNothingMore) {
    Log log;
    int heard = 0;
    int id = log.AddSink([&](LogLevel, std::string_view) { ++heard; });
    log.Info("one");
    log.RemoveSink(id);
    log.Info("two");
    EXPECT_EQ(heard, 1);
}

// The sink calls the log from inside a log call, which would hang if a plain lock were held while
// sinks run.
TEST(LogTest, SinkMayWriteAndRemoveItselfWithoutDeadlock) {
    Log log;
    LogCapture capture(log);
    // Declared first so that the lambda can refer to it; the id is filled in before the first line
    // is written.
    int id = 0;
    id = log.AddSink([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Error) {
            log.RemoveSink(id);
            // Goes out at Info, which this sink ignores, so the echo cannot set off another one.
            log.Info("echo " + std::string(text));
        }
    });
    log.Error("boom");
    log.Error("again");
    EXPECT_TRUE(capture.Contains(LogLevel::Info, "echo boom"));
    EXPECT_FALSE(capture.Contains(LogLevel::Info, "echo again"));
}

// The first line of a run passes at once and its repeats are held back. Another line or the end of
// the sink releases them: one held repeat is written as it was, more become a count. Three times
// "Loading" thus gives the line and "(repeated 2 times)", as the count leaves out the first.
TEST(LogTest, RepeatedLinesAreWrittenOnceWithTheirCount) {
    struct Case {
        const char* name;
        std::vector<LogLine> lines;
        std::vector<std::string> written;  // "<level>: <text>"
    };
    const std::vector<Case> cases = {
        {"a run of one line",
         {{LogLevel::Info, "Loading"},
          {LogLevel::Info, "Loading"},
          {LogLevel::Info, "Loading"},
          {LogLevel::Info, "sign in success"}},
         {"info: Loading", "info: Loading (repeated 2 times)", "info: sign in success"}},
        {"a single repeat is written again",
         {{LogLevel::Info, "Loading"}, {LogLevel::Info, "Loading"}, {LogLevel::Error, "refused"}},
         {"info: Loading", "info: Loading", "error: refused"}},
        {"the same text at another level is another line",
         {{LogLevel::Info, "x"}, {LogLevel::Warning, "x"}, {LogLevel::Info, "x"}},
         {"info: x", "warning: x", "info: x"}},
        {"the count of the last run comes when the sink goes",
         {{LogLevel::Info, "a"},
          {LogLevel::Info, "Loading"},
          {LogLevel::Info, "Loading"},
          {LogLevel::Info, "Loading"},
          {LogLevel::Info, "Loading"}},
         {"info: a", "info: Loading", "info: Loading (repeated 3 times)"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> written;
        {
            // Lives in an inner scope because the count of a final run is written only when the
            // sink is destroyed, which must happen before the comparison.
            Log log;
            log.AddSink(CollapseRepeats([&](LogLevel level, std::string_view text) {
                written.push_back(std::string(LogLevelName(level)) + ": " + std::string(text));
            }));
            for (const LogLine& line : c.lines) log.Write(line.level, line.text);
        }
        EXPECT_EQ(written, c.written) << c.name;
    }
}

TEST(LogTest, LinesFromManyThreadsArriveWhole) {
    Log log;
    LogCapture capture(log);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 200; ++i) log.Info("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    // All writers must have finished before the lines are counted: 4 threads with 200 lines each
    // make 800.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(capture.Lines().size(), 800u);
    EXPECT_TRUE(capture.Contains(LogLevel::Info, "thread 3 line 199"));
}

// The newest live runtime's log; standard error once none lives, never a crash.
TEST(GameLogTest, FollowsTheRuntimeAliveNow) {
    {
        Runtime outer;
        LogCapture outerLines(outer.GetLog());
        {
            // While both runtimes live the newer one receives the lines; when it ends, the outer
            // one takes over again.
            Runtime inner;
            LogCapture innerLines(inner.GetLog());
            GameLog().Info("to the inner one");
            EXPECT_TRUE(innerLines.Contains(LogLevel::Info, "to the inner one"));
        }
        GameLog().Info("to the outer one");
        EXPECT_TRUE(outerLines.Contains(LogLevel::Info, "to the outer one"));
        EXPECT_FALSE(outerLines.Contains(LogLevel::Info, "to the inner one"));
    }
    // Capture starts after both runtimes have ended, so it holds just the fallback line with its
    // level in front.
    testing::internal::CaptureStderr();
    GameLog().Error("after the last runtime");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: after the last runtime\n");
}

}  // namespace
}  // namespace Engine
