// Core write + notify throughput on SQLite (WAL, full synchronous commits), a player
// record per write with one subscriber on it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/BackendCore.h"

namespace {

const std::string record =
    R"({"areas":[{"name":"","buildings":[{"name":"","level":3,"brokenness":0},{"name":"","level":2,"brokenness":1},)"
    R"({"name":"","level":1,"brokenness":0},{"name":"","level":4,"brokenness":0},{"name":"","level":1,"brokenness":0},)"
    R"({"name":"","level":2,"brokenness":0}]}],"coin":COIN,"playerName":"p@example.com","playerId":"u1",)"
    R"("areaLevel":0,"charge":1,"shield":0,"energy":30,"star":0,"PPURL":"","menu":{"inbox":{"unreadCount":0}}})";

void WriteAndNotify(benchmark::State& state, bool inMemory) {
    const auto folder = std::filesystem::temp_directory_path() / "mv_bench_backend";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Core::CoreOptions options;
    options.databaseFile = inMemory ? ":memory:" : (folder / "bench.sqlite").string();
    auto core = Core::BackendCore::Open(std::move(options));
    if (!core.Ok()) {
        state.SkipWithError(core.error.c_str());
        return;
    }
    int64_t notified = 0;
    core.value->Subscribe(Core::Identity::Admin(), "PlayerData/u1",
                          [&](const std::optional<std::string>&) { ++notified; });
    int64_t coin = 0;
    for (auto _ : state) {
        std::string value = record;
        value.replace(value.find("COIN"), 4, std::to_string(++coin));
        const Core::Status status = core.value->Set(Core::Identity::Admin(), "PlayerData/u1", value);
        if (!status.Ok()) state.SkipWithError(status.error.c_str());
    }
    state.counters["notified"] = benchmark::Counter(static_cast<double>(notified), benchmark::Counter::kIsRate);
    core.value.reset();
    std::filesystem::remove_all(folder);
}

void BM_CoreWriteNotifySqliteFile(benchmark::State& state) { WriteAndNotify(state, false); }
BENCHMARK(BM_CoreWriteNotifySqliteFile)->UseRealTime();

void BM_CoreWriteNotifyInMemory(benchmark::State& state) { WriteAndNotify(state, true); }
BENCHMARK(BM_CoreWriteNotifyInMemory)->UseRealTime();

}  // namespace
