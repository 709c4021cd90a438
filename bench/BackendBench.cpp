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

// The timed loop: u1 writes its whole record, each write unlike the one before (the values
// are made before timing starts); `notified` counts what the subscribers heard. Returns the
// bytes of one write.
size_t TimeOwnerWrites(benchmark::State& state, Core::BackendCore& core, const int64_t& notified) {
    const RecordText record;
    std::vector<std::string> values;
    for (int64_t coin = 1; coin <= 1024; ++coin) values.push_back(record.With(coin));
    const Core::Identity owner = Core::Identity::User("u1");
    size_t next = 0;
    for (auto _ : state) {
        const Core::Status status = core.Set(owner, "PlayerData/u1", values[next]);
        if (!status.Ok()) state.SkipWithError(status.error.c_str());
        next = (next + 1) % values.size();
    }
    state.counters["notified"] = benchmark::Counter(static_cast<double>(notified), benchmark::Counter::kIsRate);
    return values[0].size();
}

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
    const size_t bytes = TimeOwnerWrites(state, *core.value, notified);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    core.value.reset();
    std::filesystem::remove_all(folder);
}

// A group of writes as the server commits them: each of `writers` players writes their own
// record, one subscriber on each, in one transaction on the SQLite file. Time per group.
void BM_CoreGroupWriteSqliteFile(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "mv_bench_backend_group";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Core::CoreOptions options;
    options.databaseFile = (folder / "bench.sqlite").string();
    auto core = Core::BackendCore::Open(std::move(options));
    if (!core.Ok()) {
        state.SkipWithError(core.error.c_str());
        return;
    }
    const size_t writers = static_cast<size_t>(state.range(0));
    std::vector<std::string> ids;
    std::vector<std::string> paths;
    for (size_t i = 0; i < writers; ++i) {
        ids.push_back(std::string("u").append(std::to_string(i)));
        paths.push_back("PlayerData/" + ids.back());
        core.value->Subscribe(Core::Identity::Admin(), paths.back(), [](const std::optional<std::string>&) {});
    }
    const RecordText record;
    std::vector<std::string> values;
    for (int64_t coin = 1; coin <= 64; ++coin) values.push_back(record.With(coin));
    size_t next = 0;
    for (auto _ : state) {
        std::vector<Core::GroupWrite> group;
        for (size_t i = 0; i < writers; ++i) {
            group.push_back(Core::GroupWrite{Core::Identity::User(ids[i]),
                                             core.value->PrepareSet(paths[i], values[next]), std::nullopt, false});
        }
        for (const Core::Result<std::string>& result : core.value->SetGroup(std::move(group))) {
            if (!result.Ok()) state.SkipWithError(result.error.c_str());
        }
        next = (next + 1) % values.size();
    }
    state.counters["writes"] =
        benchmark::Counter(static_cast<double>(state.iterations() * writers), benchmark::Counter::kIsRate);
    core.value.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CoreGroupWriteSqliteFile)->Arg(1)->Arg(50)->UseRealTime();

// The server checks the caller's session token before every request.
void BM_CoreAuthenticate(benchmark::State& state) {
    Core::CoreOptions options;
    options.passwordCost = Core::PasswordCost::Minimum();
    auto core = Core::BackendCore::Open(std::move(options));
    if (!core.Ok()) {
        state.SkipWithError(core.error.c_str());
        return;
    }
    Core::Result<Core::Session> session = core.value->CreateAccount("p@example.com", "a long enough password");
    if (!session.Ok()) {
        state.SkipWithError(session.error.c_str());
        return;
    }
    for (auto _ : state) {
        Core::Result<Core::Identity> identity = core.value->Authenticate(session.value.idToken);
        if (!identity.Ok()) state.SkipWithError(identity.error.c_str());
    }
}
BENCHMARK(BM_CoreAuthenticate);

// The player's friends watch the record (each sees its public part), in memory: every write
// reads the record for each of them before and after.
void BM_CoreWriteWatchedByFriends(benchmark::State& state) {
    Core::CoreOptions options;
    options.databaseFile = ":memory:";
    auto core = Core::BackendCore::Open(std::move(options));
    if (!core.Ok()) {
        state.SkipWithError(core.error.c_str());
        return;
    }
    const PlayerData player = TypicalPlayer("u1", "p@example.com");
    int64_t notified = 0;
    for (const Friend& watcher : *player.friends) {
        PlayerData record = TypicalPlayer(*watcher.playerId, "f@example.com");
        Friend back;
        back.playerId = "u1";
        record.friends->push_back(back);
        const std::string path = "PlayerData/" + *watcher.playerId;
        if (Core::Status status = core.value->Set(Core::Identity::Admin(), path, ToJson(record)); !status.Ok()) {
            state.SkipWithError(status.error.c_str());
            return;
        }
        core.value->Subscribe(Core::Identity::User(*watcher.playerId), "PlayerData/u1",
                              [&](const std::optional<std::string>&) { ++notified; });
    }
    TimeOwnerWrites(state, *core.value, notified);
}
BENCHMARK(BM_CoreWriteWatchedByFriends)->UseRealTime();

void BM_CoreWriteNotifySqliteFile(benchmark::State& state) { WriteAndNotify(state, false); }
BENCHMARK(BM_CoreWriteNotifySqliteFile)->UseRealTime();

void BM_CoreWriteNotifyInMemory(benchmark::State& state) { WriteAndNotify(state, true); }
BENCHMARK(BM_CoreWriteNotifyInMemory)->UseRealTime();

}  // namespace
