#pragma once
// What a reviewer's reply is worth, one rule for the game that pays it, the reviewer's tool
// and the console that give it: the gifts the reply names, exactly as named (coin 150 pays
// 150 coins). A reply that names no gifts (written by some other tool) is worth the meal's
// gifts of the quest constants. Coins and energy are paid; other kinds, and amounts below
// one, are worth nothing. Taking a meal's reward pays every waiting reply once.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Common {

struct RewardGift {
    std::string type;
    int64_t amount = 0;
};

struct Reward {
    int64_t coin = 0;
    int64_t energy = 0;
    Reward& operator+=(const Reward& other);
    bool Empty() const { return coin <= 0 && energy <= 0; }
    bool operator==(const Reward&) const = default;
};

inline constexpr const char* CoinGift = "coin";
inline constexpr const char* EnergyGift = "energy";
// The largest amount of one kind a reviewer may give with one reply.
inline constexpr int64_t MaxGiftAmount = 100000;

bool IsPaidGiftKind(std::string_view type);
// The gifts added up by kind.
Reward RewardOf(const std::vector<RewardGift>& gifts);
// named: the reply's gift list, none when the reply has none.
Reward ReplyWorth(const std::optional<std::vector<RewardGift>>& named, const std::vector<RewardGift>& mealGifts);
// "150 coins and 3 energy", "1 coin", "nothing".
std::string DescribeReward(const Reward& reward);

}  // namespace Common
