// The load generator: many connections, each writing its own player's record as fast as the
// answers come back, against mealvillaged or against Redis; in the streams phase, thousands
// of event streams held open on the server meanwhile. Prints writes per second and the
// latencies; scripts/bench-server runs it against each target.
#include <algorithm>
#include <iostream>
#include <thread>

#include <CLI/CLI.hpp>

#include "load/LoadOptions.h"

// Reads every option into one LoadOptions, settles what depends on more than one option, then
// hands over to the runner for the chosen target and returns its result as the exit code. A
// combination the per-option checks cannot catch ends with 2 before any load starts.
int main(int argc, char** argv) {
    Load::LoadOptions options;
    // Kept as text only for parsing; the runners get it as the flag options.streamsPhase, set once
    // parsing is done.
    std::string phase = "writes";
    CLI::App app{"Load generator for mealvillaged serve and, to compare, Redis"};
    // The dispatch below compares the target with "redis" alone and takes anything else for
    // mealvillaged, so a name added to this list also needs a branch of its own there.
    app.add_option("--target", options.target, "what to load")
        ->required()
        ->check(CLI::IsMember({"mealvillaged", "redis"}));
    // Not marked required, because a Redis run does without it; the empty case is turned away
    // after parsing, once the target is known.
    app.add_option("--url", options.urls,
                   "the server's address, http://127.0.0.1:PORT (mealvillaged); again for each further server "
                   "over the same database: the writers take them in turn, and streams watch a writer through "
                   "another server than its own");
    app.add_option("--host", options.host, "Redis's address")->capture_default_str();
    app.add_option("--port", options.port, "Redis's port")->capture_default_str();
    app.add_option("--label", options.label, "the target's name in the results (default: the target)");
    app.add_option("--connections", options.connections, "writers, one write in flight each")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    app.add_option("--seconds", options.seconds, "measured seconds")
        ->capture_default_str()
        ->check(CLI::Range(0.1, 86400.0));
    app.add_option("--warmup", options.warmupSeconds, "seconds of writing before the measured ones")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 3600.0));
    app.add_option("--requests", options.requests, "measured writes at most, all writers together (0: no bound)")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    // The range applies only to a value given on the command line, so a typed 0 is refused, and a
    // 0 found after parsing can only mean the option was left out.
    app.add_option("--threads", options.threads, "I/O threads (default: up to 4, by the machine's cores)")
        ->check(CLI::Range(1, 256));
    app.add_option("--phase", phase, "writes, or streams: write while event streams are held open (mealvillaged)")
        ->capture_default_str()
        ->check(CLI::IsMember({"writes", "streams"}));
    app.add_option("--streams", options.streams, "event streams held open in the streams phase")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000000));
    app.add_option("--stream-accounts", options.streamAccounts, "accounts whose own records the idle streams watch")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    app.add_option("--watched-writers", options.watchedWriters, "writers whose records streams watch")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    app.add_option("--watchers", options.watchersPerWriter, "streams on each watched writer's record")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    app.add_option("--open-concurrency", options.openConcurrency, "streams being opened at once")
        ->capture_default_str()
        ->check(CLI::Range(1, 100000));
    app.add_option("--open-timeout", options.openTimeoutSeconds, "seconds a stream may take to open")
        ->capture_default_str()
        ->check(CLI::Range(1.0, 3600.0));
    app.add_option("--per-source", options.perSourceAddress,
                   "connections per loopback source address, under the server's cap per address (0: one address)")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    app.add_option("--tsv", options.tsvFile, "append a tab-separated results row to this file");
    app.add_option("--row", options.row, "the first field of the writes' results row")->capture_default_str();
    app.add_option("--cpu-of", options.cpuOf,
                   "the server's process id: its CPU time over the measured window is reported per write")
        ->check(CLI::PositiveNumber);
    // The macro returns from main on a bad option and also after --help, so the code below sees
    // only values that passed their checks.
    CLI11_PARSE(app, argc, argv);

    options.streamsPhase = phase == "streams";
    if (options.threads == 0) {
        // Half the hardware threads, held between 1 and 4: 16 give 8 and so 4, 6 give 3, and 1
        // gives 0 and so 1. hardware_concurrency may answer 0 when it cannot tell, which also ends
        // as 1. The bounds are unsigned because std::clamp needs all three arguments of one type.
        options.threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
    }
    if (options.target == "redis") {
        // The phase was checked against its own list only; that it does not go with this target
        // can be seen only here.
        if (options.streamsPhase) {
            std::cerr << "load: the streams phase needs --target mealvillaged (Redis has no event streams)\n";
            return 2;
        }
        return Load::RunRedisLoad(options);
    }
    if (options.urls.empty()) {
        std::cerr << "load: --target mealvillaged needs --url http://HOST:PORT\n";
        return 2;
    }
    return Load::RunServerLoad(options);
}
