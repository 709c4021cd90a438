#include "load/WritePhase.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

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
    window.measureFrom = start + Seconds(options.warmupSeconds);
    window.stopAt = window.measureFrom + Seconds(options.seconds);
    if (options.requests > 0) {
        budget = options.requests;
        window.budget = &budget;
    }
    std::cout << "writing for " << Fixed(options.seconds, 1) << " s after " << Fixed(options.warmupSeconds, 1)
              << " s of warm-up"
              << (options.requests > 0 ? ", " + std::to_string(options.requests) + " writes at most" : "") << "\n";
    auto finished = std::make_shared<Countdown>(writers.size());
    for (WriteLoop* writer : writers) {
        net::post(writer->Io(),
                  [writer, window = window, finished] { writer->Run(window, [finished] { finished->Done(); }); });
    }
    if (options.cpuOf > 0) {
        std::this_thread::sleep_until(window.measureFrom);
        cpuAtStart = ProcessCpuSeconds(options.cpuOf);
    }
    // An answer that never comes must not hold the run up for ever.
    const bool allFinished = finished->WaitUntil(window.stopAt + std::chrono::seconds(10));
    if (options.cpuOf > 0) cpuAtEnd = ProcessCpuSeconds(options.cpuOf);
    return allFinished;
}

double ProcessCpuSeconds(int pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command's name, in parentheses, may hold spaces: the fields are counted after it.
    const size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos) return -1;
    std::istringstream fields(text.substr(nameEnd + 2));
    std::string field;
    double ticks = 0;
    // utime and stime are the 14th and 15th fields, the 12th and 13th after the name.
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i >= 12) ticks += std::strtod(field.c_str(), nullptr);
    }
    if (!fields) return -1;
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

WriteSummary WritePhase::Summarize(const std::vector<WriteLoop*>& writers) const {
    WriteSummary summary;
    Clock::time_point lastAnswer = window.measureFrom;
    for (const WriteLoop* writer : writers) {
        const WriteTally& tally = writer->Tally();
        summary.writes += tally.writes;
        summary.errors += tally.errors;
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
    summary.seconds = std::chrono::duration<double>(end - window.measureFrom).count();
    if (cpuAtStart >= 0 && cpuAtEnd >= cpuAtStart) summary.cpuSeconds = cpuAtEnd - cpuAtStart;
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
    if (summary.cpuSeconds >= 0 && summary.writes > 0) {
        std::cout << "cpu: " << Fixed(summary.cpuSeconds, 2) << " s of the server's CPU time, "
                  << Fixed(summary.cpuSeconds * 1e6 / static_cast<double>(summary.writes), 1) << " µs per write\n";
    }
    if (summary.failedConnections > 0) {
        std::cout << "connections: " << summary.failedConnections
                  << " ended before the window closed; the first: " << summary.firstFailure << "\n";
    }
}

void AppendWritesRow(const LoadOptions& options, const std::string& label, const WriteSummary& summary) {
    const std::string cpu = summary.cpuSeconds >= 0 && summary.writes > 0
                                ? Fixed(summary.cpuSeconds * 1e6 / static_cast<double>(summary.writes), 1)
                                : std::string();
    AppendResultRow(options, {options.row, label, Fixed(summary.PerSecond(), 1),
                              Fixed(summary.latency.PercentileMs(50), 3), Fixed(summary.latency.PercentileMs(99), 3),
                              std::to_string(summary.errors), cpu, std::to_string(options.connections)});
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
