#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "village/RewardTables.h"

namespace {

// The wheel and the quest screens show "drawGift/" + typeId; each kind needs its picture.
TEST(RewardTables, EveryRewardKindHasItsPackagedPicture) {
    std::set<int32_t> kinds;
    for (const DrawReward& reward : MakeDrawRewards()) kinds.insert(reward.typeId);
    for (const auto& [quest, rows] : MakeTaskRewards()) {
        for (const TaskReward& reward : rows) kinds.insert(reward.typeId);
    }
    const std::filesystem::path folder = std::filesystem::path(MV_ASSETS_DIR) / "drawGift";
    for (int32_t kind : kinds) {
        EXPECT_TRUE(std::filesystem::exists(folder / (std::to_string(kind) + ".png"))) << "drawGift/" << kind;
    }
}

}  // namespace
