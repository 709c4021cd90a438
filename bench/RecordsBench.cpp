// A player's record with six buildings and twenty friends, to and from JSON.
#include <benchmark/benchmark.h>

#include "records/NewPlayerRecords.h"
#include "records/RecordJson.h"

namespace {

PlayerData TypicalPlayer() {
    PlayerData record = GetInitializedPlayerData("Gq3XoZ1u9bQw7Lr2Tn8Vy4Pk6Ms0", "player@example.com");
    for (int i = 0; i < 20; ++i) {
        Friend other;
        other.playerName = "friend" + std::to_string(i) + "@example.com";
        other.playerId = "FriendId" + std::to_string(1000000 + i) + "abcdefghijklm";
        other.PPURL = "https://pictures.example.com/" + std::to_string(i) + ".png";
        record.friends->push_back(other);
    }
    record.coin = 12345.5;
    return record;
}

void BM_PlayerDataEncode(benchmark::State& state) {
    const PlayerData record = TypicalPlayer();
    for (auto _ : state) benchmark::DoNotOptimize(ToJson(record));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ToJson(record).size()));
}
BENCHMARK(BM_PlayerDataEncode);

void BM_PlayerDataDecode(benchmark::State& state) {
    const std::string json = ToJson(TypicalPlayer());
    for (auto _ : state) benchmark::DoNotOptimize(FromJson<PlayerData>(json));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_PlayerDataDecode);

}  // namespace
