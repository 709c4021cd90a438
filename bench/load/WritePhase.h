#pragma once
// The measured part of a run, the same for every target: warm up, open the window, let every
// writer run through it, then add up what they measured.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "load/LatencySamples.h"
#include "load/LoadOptions.h"
#include "load/WriteLoop.h"

namespace Load {

struct WriteSummary {
    int64_t writes = 0;
    int64_t errors = 0;
    std::string firstError;
    int failedConnections = 0;
    std::string firstFailure;
    double seconds = 0;
    LatencySamples latency;
    double cpuSeconds = -1;  // the watched process's CPU time over the window; -1: none watched

    double PerSecond() const { return seconds > 0 ? static_cast<double>(writes) / seconds : 0; }
};

class WritePhase {
public:
    explicit WritePhase(const LoadOptions& options);

    // Runs every writer (each posted to its own loop) through the window; false when some
    // were still waiting for an answer long after it closed (they are left to the caller's
    // Stop).
    bool Run(const std::vector<WriteLoop*>& writers);
    const WriteWindow& Window() const { return window; }
    // After the writers' loops stopped.
    WriteSummary Summarize(const std::vector<WriteLoop*>& writers) const;

private:
    const LoadOptions& options;
    double cpuAtStart = -1;
    double cpuAtEnd = -1;
    std::atomic<int64_t> budget{0};
    WriteWindow window;
};

// Stops every writer on its loop and waits for that.
void StopWriters(const std::vector<WriteLoop*>& writers);
// Prepares every writer on its loop (connect, account); the first error, empty when none.
// Bounded: a server that never answers is an error too.
std::string PrepareWriters(const std::vector<WriteLoop*>& writers);

// "writes: 123456 in 10.0 s, 12345.6 writes/s, latency p50 3.21 ms, p99 8.90 ms" and the errors.
void PrintWrites(const WriteSummary& summary);
// A process's CPU time so far, user and system, in seconds; -1 when it cannot be read.
double ProcessCpuSeconds(int pid);
// The writes' results row: kind, label, writes/s, p50 and p99 in ms, errors, microseconds of
// the watched process's CPU per write (empty when none is watched), connections.
void AppendWritesRow(const LoadOptions& options, const std::string& label, const WriteSummary& summary);
// Appends one tab-separated row to the options' file, when there is one.
void AppendResultRow(const LoadOptions& options, const std::vector<std::string>& fields);
std::string Fixed(double value, int decimals);

}  // namespace Load
