#pragma once
// What one run of the load generator does; the command line fills it in.
#include <cstdint>
#include <string>
#include <vector>

namespace Load {

struct LoadOptions {
    std::string target;  // "mealvillaged" or "redis"
    std::string label;   // the target's name in the results; empty: target
    // Of the servers: writers take them in turn; a stream that times a writer's notifications
    // watches it through the next server, so that with two or more it times their fan-out.
    std::vector<std::string> urls;
    std::string host = "127.0.0.1";  // of Redis
    uint16_t port = 6379;
    int connections = 50;       // writers, one write in flight each
    double seconds = 10;        // measured
    double warmupSeconds = 1;   // before the measured writes
    int64_t requests = 0;       // measured writes at most, all writers together; 0: no bound
    int threads = 0;            // I/O threads; 0: picked from the machine
    bool streamsPhase = false;  // hold streams open while writing (server only)
    int streams = 10000;
    int streamAccounts = 100;  // idle streams watch these accounts' own records
    int watchedWriters = 10;   // writers whose records streams watch
    int watchersPerWriter = 2;
    int openConcurrency = 200;  // streams being opened at once
    double openTimeoutSeconds = 30;
    int perSourceAddress = 200;  // connections per loopback source address; 0: one address
    std::string tsvFile;         // a results row is appended here
    std::string row = "writes";  // the results row's first field
    // Set: the process whose CPU time (user and system, /proc/PID/stat) the window is charged.
    int cpuOf = 0;
};

// Each returns the process's exit status: 0 when the run measured without errors.
int RunServerLoad(const LoadOptions& options);
int RunRedisLoad(const LoadOptions& options);

}  // namespace Load
