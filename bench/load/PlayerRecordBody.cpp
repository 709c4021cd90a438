/*
 * Serialises the player's record once and cuts it around the coin value, so each write only joins
 * two fixed strings and a number. SequenceIn does the reverse and reads the number back.
 */
#include "load/PlayerRecordBody.h"

#include <charconv>

#include "TypicalPlayer.h"
#include "records/RecordJson.h"

namespace Load {
namespace {
constexpr std::string_view coinKey = "\"coin\":";
}

PlayerRecordBody::PlayerRecordBody(const std::string& playerId, const std::string& email) {
    PlayerData record = TypicalPlayer(playerId, email);
    record.coin = 0;
    const std::string json = ToJson(record);
    const size_t at = json.find(coinKey);
    const size_t value = at + coinKey.size();
    // With "coin":0, the first part ends after the colon and the second starts at the comma; a 0.0
    // would be cut out whole.
    const size_t end = json.find_first_not_of("0123456789.", value);
    beforeCoins = json.substr(0, value);
    afterCoins = json.substr(end);
}

std::string PlayerRecordBody::With(uint64_t sequence) const {
    return beforeCoins + std::to_string(sequence) + afterCoins;
}

std::optional<uint64_t> SequenceIn(std::string_view json) {
    const size_t at = json.find(coinKey);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = json.substr(at + coinKey.size());
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    uint64_t sequence = 0;
    const auto [next, problem] = std::from_chars(rest.data(), rest.data() + rest.size(), sequence);
    // A minus sign, a missing number or one beyond 64 bits ends here.
    if (problem != std::errc()) return std::nullopt;
    // 12.5 or 1e3 is no sequence number
    if (next != rest.data() + rest.size() && (*next == '.' || *next == 'e' || *next == 'E')) return std::nullopt;
    return sequence;
}

}  // namespace Load
