// The same writes against Redis: SET of each writer's own key to a player's record.
#include <iostream>

#include "load/Connection.h"
#include "load/DescriptorLimit.h"
#include "load/LoadOptions.h"
#include "load/RedisWriter.h"
#include "load/WritePhase.h"

namespace Load {

int RunRedisLoad(const LoadOptions& options) {
    const std::optional<net::ip::address> address = AddressOf(options.host);
    if (!address) {
        std::cerr << "load: give Redis's address as a number (127.0.0.1), not \"" << options.host << "\"\n";
        return 2;
    }
    const tcp::endpoint server(*address, options.port);
    const size_t writersCount = static_cast<size_t>(options.connections);
    RaiseDescriptorLimit(writersCount + 64);
    IoThreads threads(options.threads);
    std::cout << "load: redis at " << options.host << ":" << options.port << ", " << writersCount << " writers, "
              << threads.Count() << " I/O threads\n";

    std::vector<std::unique_ptr<RedisWriter>> owned;
    std::vector<WriteLoop*> loops;
    for (size_t i = 0; i < writersCount; ++i) {
        const std::string playerId = "LoadPlayer" + std::to_string(1000000 + i) + "abcdefghijklmnop";
        owned.push_back(std::make_unique<RedisWriter>(threads.Io(i), server, "PlayerData/" + playerId, playerId));
        loops.push_back(owned.back().get());
    }
    const StopLoopsFirst stopLoops(threads);
    const std::string error = PrepareWriters(loops);
    if (!error.empty()) {
        std::cerr << "load: " << error << "\n";
        StopWriters(loops);
        return 1;
    }
    WritePhase phase(options);
    const bool allFinished = phase.Run(loops);
    StopWriters(loops);
    threads.Stop();
    if (!allFinished) std::cout << "writes: some writers got no answer 10 s after the window closed\n";
    const WriteSummary summary = phase.Summarize(loops);
    PrintWrites(summary);
    AppendWritesRow(options, options.label.empty() ? "redis" : options.label, summary);
    return summary.writes > 0 && summary.errors == 0 && allFinished ? 0 : 1;
}

}  // namespace Load
