/*
 * Adds up gifts by kind into a Reward and puts it into words, for example coin 100, coin 50 and
 * energy 3 as "150 coins and 3 energy".
 */
#include "common/ReplyReward.h"

namespace Common {

Reward& Reward::operator+=(const Reward& other) {
    coin += other.coin;
    energy += other.energy;
    return *this;
}

bool IsPaidGiftKind(std::string_view type) { return type == CoinGift || type == EnergyGift; }

Reward RewardOf(const std::vector<RewardGift>& gifts) {
    Reward reward;
    for (const RewardGift& gift : gifts) {
        // A negative amount must not lower what the other gifts add.
        if (gift.amount <= 0) continue;
        if (gift.type == CoinGift) reward.coin += gift.amount;
        if (gift.type == EnergyGift) reward.energy += gift.amount;
    }
    return reward;
}

Reward ReplyWorth(const std::optional<std::vector<RewardGift>>& named, const std::vector<RewardGift>& mealGifts) {
    // A list that is present but empty is worth nothing; only a missing one falls back to the
    // meal's gifts.
    return RewardOf(named ? *named : mealGifts);
}

std::string DescribeReward(const Reward& reward) {
    std::string text;
    if (reward.coin > 0) text = std::to_string(reward.coin) + (reward.coin == 1 ? " coin" : " coins");
    if (reward.energy > 0) text += (text.empty() ? "" : " and ") + std::to_string(reward.energy) + " energy";
    return text.empty() ? "nothing" : text;
}

}  // namespace Common
