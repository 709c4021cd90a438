#pragma once
// The wheel's and the quest screens' reward rows, fixed in the game.
#include <cstdint>
#include <map>
#include <vector>

#include "village/BuildingCfg.h"

// Entry i is the reward of wheel sector i (its ID is i).
std::vector<DrawReward> MakeDrawRewards();

// Quest number (1 breakfast, 2 lunch, 3 dinner) to the two rewards its detail screen shows.
std::map<int32_t, std::vector<TaskReward>> MakeTaskRewards();
