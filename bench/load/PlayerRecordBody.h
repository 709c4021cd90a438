#pragma once
// A player's whole record as the load's writers send it (six buildings, twenty friends, about
// 3 KB), with a sequence number as its coins, so a reader of the value or of a notification
// tells the writes apart.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Load {

class PlayerRecordBody {
public:
    PlayerRecordBody(const std::string& playerId, const std::string& email);
    std::string With(uint64_t sequence) const;

private:
    std::string beforeCoins;
    std::string afterCoins;
};

// The sequence number in a record or in an event's data (a put of the record, a patch of its
// coins); nothing when it holds no whole-number "coin".
std::optional<uint64_t> SequenceIn(std::string_view json);

}  // namespace Load
