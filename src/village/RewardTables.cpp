/*
 * Builds the wheel's sector rewards and the quests' reward pairs as fresh values at each call, so
 * a caller may change its copy freely.
 */
#include "village/RewardTables.h"

namespace {

DrawReward Draw(int32_t sector, int32_t typeId, int32_t num) {
    DrawReward reward;
    reward.ID = sector;
    reward.typeId = typeId;
    reward.num = num;
    return reward;
}

TaskReward Task(int32_t id, int32_t typeId, int32_t num) {
    TaskReward reward;
    reward.ID = id;
    reward.typeId = typeId;
    reward.num = num;
    return reward;
}

}  // namespace

std::vector<DrawReward> MakeDrawRewards() {
    // The first argument has to equal the row's position: Draw(4, 4, 3) stands fifth and so is
    // entry 4.
    return {Draw(0, 3, 1),   Draw(1, 4, 1),   Draw(2, 5, 1), Draw(3, 1, 100), Draw(4, 4, 3),
            Draw(5, 6, 100), Draw(6, 1, 300), Draw(7, 5, 2), Draw(8, 3, 1),   Draw(9, 5, 3)};
}

std::map<int32_t, std::vector<TaskReward>> MakeTaskRewards() {
    return {
        {1, {Task(1, 1, 2000), Task(2, 4, 1)}},
        {2, {Task(1, 1, 2000), Task(2, 1, 2000)}},
        {3, {Task(1, 1, 3000), Task(2, 3, 1)}},
    };
}
