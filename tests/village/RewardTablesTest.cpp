#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "village/RewardTables.h"

namespace {

struct Expected {
    int32_t id;
    int32_t typeId;
    int32_t num;
};

TEST(RewardTables, WheelSectorsInOrder) {
    const Expected expected[] = {{0, 3, 1}, {1, 4, 1},   {2, 5, 1}, {3, 1, 100}, {4, 4, 3},
                                 {5, 6, 100}, {6, 1, 300}, {7, 5, 2}, {8, 3, 1},   {9, 5, 3}};
    const auto rewards = MakeDrawRewards();
    ASSERT_EQ(rewards.size(), std::size(expected));
    for (size_t i = 0; i < rewards.size(); ++i) {
        SCOPED_TRACE("sector " + std::to_string(i));
        EXPECT_EQ(rewards[i].ID, expected[i].id);
        EXPECT_EQ(rewards[i].typeId, expected[i].typeId);
        EXPECT_EQ(rewards[i].num, expected[i].num);
    }
}

TEST(RewardTables, QuestScreenRewardsByQuestNumber) {
    const std::map<int32_t, std::vector<Expected>> expected = {
        {1, {{1, 1, 2000}, {2, 4, 1}}},
        {2, {{1, 1, 2000}, {2, 1, 2000}}},
        {3, {{1, 1, 3000}, {2, 3, 1}}},
    };
    const auto rewards = MakeTaskRewards();
    ASSERT_EQ(rewards.size(), expected.size());
    for (const auto& [quest, rows] : expected) {
        SCOPED_TRACE("quest " + std::to_string(quest));
        ASSERT_TRUE(rewards.contains(quest));
        const auto& got = rewards.at(quest);
        ASSERT_EQ(got.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(got[i].ID, rows[i].id);
            EXPECT_EQ(got[i].typeId, rows[i].typeId);
            EXPECT_EQ(got[i].num, rows[i].num);
        }
    }
}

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
