/*
 * Takes a set of writers through preparation, a timed run, the stop and the summary. Each step
 * posts a task to every writer's own loop and waits on a shared Countdown, so the calling thread
 * must not be one of the loops. Summarize reads the tallies without locks and therefore comes
 * after the writers have stopped. The print and row functions only format the results.
 */
#include "load/WritePhase.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>

#include <boost/asio/post.hpp>

#include "load/Countdown.h"

namespace Load {
namespace {

// Keeps fractions, so 0.5 gives half a second; anything finer than a clock tick is cut off.
Clock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

WritePhase::WritePhase(const LoadOptions& options) : options(options) {}

bool WritePhase::Run(const std::vector<WriteLoop*>& writers) {
    const Clock::time_point start = Clock::now();
    // With 2 s of warm-up and 10 s of writing, writes sent from 2 s up to 12 s after the start are
    // measured.
    window.measureFrom = start + Seconds(options.warmupSeconds);
    window.stopAt = window.measureFrom + Seconds(options.seconds);
    // Zero or less leaves the budget pointer null, and time alone ends the run. The writers point
    // at this object's counter, so it must outlive their run.
    if (options.requests > 0) {
        budget = options.requests;
        window.budget = &budget;
    }
    std::cout << "writing for " << Fixed(options.seconds, 1) << " s after " << Fixed(options.warmupSeconds, 1)
              << " s of warm-up"
              << (options.requests > 0 ? ", " + std::to_string(options.requests) + " writes at most" : "") << "\n";
    auto finished = std::make_shared<Countdown>(writers.size());
    for (WriteLoop* writer : writers) {
        // Each task has its own copy of the window, but the copies share one budget. Holding
        // `finished` by shared pointer lets a writer report after Run has given up waiting.
        net::post(writer->Io(),
                  [writer, window = window, finished] { writer->Run(window, [finished] { finished->Done(); }); });
    }
    // An answer that never comes must not hold the run up for ever.
    return finished->WaitUntil(window.stopAt + std::chrono::seconds(10));
}

WriteSummary WritePhase::Summarize(const std::vector<WriteLoop*>& writers) const {
    WriteSummary summary;
    // Starting from measureFrom means that a run without a measured answer lasts 0 s, for which
    // PerSecond gives 0.
    Clock::time_point lastAnswer = window.measureFrom;
    for (const WriteLoop* writer : writers) {
        const WriteTally& tally = writer->Tally();
        summary.writes += tally.writes;
        summary.errors += tally.errors;
        // The first in the order of the writers, not in time.
        if (summary.firstError.empty()) summary.firstError = tally.firstError;
        if (!writer->Failure().empty()) {
            ++summary.failedConnections;
            if (summary.firstFailure.empty()) summary.firstFailure = writer->Failure();
        }
        summary.latency.Merge(tally.latency);
        lastAnswer = std::max(lastAnswer, tally.lastAnswer);
    }
    // Bounded by time, the window is the measure; a budget spent early ends it sooner.
    const Clock::time_point end = std::min(window.stopAt, lastAnswer);
    // In a 10 s window, a last answer after 4 s gives 4, and one after 10.2 s gives 10.
    summary.seconds = std::chrono::duration<double>(end - window.measureFrom).count();
    return summary;
}

std::string PrepareWriters(const std::vector<WriteLoop*>& writers) {
    struct Shared {
        explicit Shared(size_t count) : done(count) {}
        Countdown done;
        std::mutex mutex;
        std::string firstError;
    };
    // On the heap and owned by the callbacks too, since an answer may come after the time limit
    // has made this function return.
    auto shared = std::make_shared<Shared>(writers.size());
    for (WriteLoop* writer : writers) {
        net::post(writer->Io(), [writer, shared] {
            writer->Prepare([shared](const std::string& error) {
                if (!error.empty()) {
                    std::lock_guard lock(shared->mutex);
                    if (shared->firstError.empty()) shared->firstError = error;
                }
                shared->done.Done();
            });
        });
    }
    // A timeout is reported ahead of any error already collected. If 3 of 50 writers are still
    // waiting, the text begins "3 of 50".
    if (!shared->done.WaitUntil(Clock::now() + std::chrono::seconds(120))) {
        return std::to_string(shared->done.Left()) + " of " + std::to_string(writers.size()) +
               " connections got no answer to their first request within 120 s";
    }
    // Some callback's lock may be just ending on another thread; the text kept is the one that
    // arrived first.
    std::lock_guard lock(shared->mutex);
    return shared->firstError;
}

// Waits without a limit, so the loops must still be running to take the tasks. Stop runs on the
// writer's loop, where it cannot overlap that writer's other handlers.
void StopWriters(const std::vector<WriteLoop*>& writers) {
    auto stopped = std::make_shared<Countdown>(writers.size());
    for (WriteLoop* writer : writers) {
        net::post(writer->Io(), [writer, stopped] {
            writer->Stop();
            stopped->Done();
        });
    }
    stopped->WaitUntil(Clock::time_point::max());
}

std::string Fixed(double value, int decimals) {
    // snprintf rounds, so 3.14159 with 2 decimals gives "3.14", and it cuts a text that does not
    // fit at 63 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void PrintWrites(const WriteSummary& summary) {
    std::cout << "writes: " << summary.writes << " in " << Fixed(summary.seconds, 2) << " s, "
              << Fixed(summary.PerSecond(), 1) << " writes/s, latency p50 "
              << Fixed(summary.latency.PercentileMs(50), 3) << " ms, p99 " << Fixed(summary.latency.PercentileMs(99), 3)
              << " ms\n";
    if (summary.errors > 0) {
        std::cout << "errors: " << summary.errors << " writes failed; the first: " << summary.firstError << "\n";
    }
    if (summary.failedConnections > 0) {
        std::cout << "connections: " << summary.failedConnections
                  << " ended before the window closed; the first: " << summary.firstFailure << "\n";
    }
}

// Fields are written as they are, so a tab or line break inside one would break the row.
void AppendResultRow(const LoadOptions& options, const std::vector<std::string>& fields) {
    if (options.tsvFile.empty()) return;
    std::ofstream file(options.tsvFile, std::ios::app);
    for (size_t i = 0; i < fields.size(); ++i) file << (i ? "\t" : "") << fields[i];
    file << "\n";
    // A failed open leaves the stream in a failed state, so this check covers it as well. The run
    // goes on with only a message.
    if (!file) std::cerr << "load: cannot append to " << options.tsvFile << "\n";
}

}  // namespace Load
