// A player's record with six buildings and twenty friends, to and from JSON.
#include <benchmark/benchmark.h>

#include "TypicalPlayer.h"
#include "records/RecordJson.h"

namespace {

const char* const playerId = "Gq3XoZ1u9bQw7Lr2Tn8Vy4Pk6Ms0";

void BM_PlayerDataEncode(benchmark::State& state) {
    // Built before the loop, so only the encoding is timed; DoNotOptimize keeps the compiler from
    // dropping the unused result.
    const PlayerData record = TypicalPlayer(playerId, "player@example.com");
    for (auto _ : state) benchmark::DoNotOptimize(ToJson(record));
    // Encodes once more, untimed, to learn the size of the JSON.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ToJson(record).size()));
}
BENCHMARK(BM_PlayerDataEncode);

void BM_PlayerDataDecode(benchmark::State& state) {
    const std::string json = ToJson(TypicalPlayer(playerId, "player@example.com"));
    for (auto _ : state) benchmark::DoNotOptimize(FromJson<PlayerData>(json));
    // Also counted in JSON bytes, which makes the decoding and encoding rates comparable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_PlayerDataDecode);

}  // namespace
