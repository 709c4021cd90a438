// Core write + notify, a typical player's whole record (about 3 KB: six buildings, twenty
// friends) per write with one subscriber on it: in memory (the core's own work) and on a
// SQLite file (WAL, full synchronous commits, so mostly the disk's flush).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TypicalPlayer.h"
#include "core/BackendCore.h"
#include "records/RecordJson.h"

namespace {

// The record's text with its coins replaced by each write's number, so every write changes it.
class RecordText {
public:
    RecordText() {
        PlayerData record = TypicalPlayer("u1", "p@example.com");
        record.coin = 0;
        const std::string json = ToJson(record);
        const std::string key = "\"coin\":";
        const size_t value = json.find(key) + key.size();
        before = json.substr(0, value);
        after = json.substr(json.find_first_not_of("0123456789.", value));
    }
    std::string With(int64_t coin) const { return before + std::to_string(coin) + ".5" + after; }

private:
    std::string before;
    std::string after;
};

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
    // Made before timing starts; consecutive writes always differ.
    const RecordText record;
    std::vector<std::string> values;
    for (int64_t coin = 1; coin <= 1024; ++coin) values.push_back(record.With(coin));
    const Core::Identity owner = Core::Identity::User("u1");
    size_t next = 0;
    for (auto _ : state) {
        const Core::Status status = core.value->Set(owner, "PlayerData/u1", values[next]);
        if (!status.Ok()) state.SkipWithError(status.error.c_str());
        next = (next + 1) % values.size();
    }
    state.counters["notified"] = benchmark::Counter(static_cast<double>(notified), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(values[0].size()));
    core.value.reset();
    std::filesystem::remove_all(folder);
}

void BM_CoreWriteNotifySqliteFile(benchmark::State& state) { WriteAndNotify(state, false); }
BENCHMARK(BM_CoreWriteNotifySqliteFile)->UseRealTime();

void BM_CoreWriteNotifyInMemory(benchmark::State& state) { WriteAndNotify(state, true); }
BENCHMARK(BM_CoreWriteNotifyInMemory)->UseRealTime();

}  // namespace
