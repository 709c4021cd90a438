#pragma once
// Fixed game data of the village: building levels from the packaged configuration file,
// and the reward rows of the spin wheel and the quest screens. Plain data.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct BaseData {
    int32_t ID = 0;
};

// One level of one building slot.
struct BuildingCfg : BaseData {
    int32_t islandId = 0;
    int32_t posIndex = 0;
    int32_t level = 0;
    std::string picture;
    // Price of the next level; -1 marks a level without a valid price.
    int32_t coinCost = 0;
    std::string breakPic;
};

// Rows are shared, read-only: slot lookups hand out new lists of the same rows.
using BuildingCfgPtr = std::shared_ptr<const BuildingCfg>;

// typeId: 1 coins, 2 stars, 3 attack charges, 4 shields, 5 energy,
// 6 coins plus one energy and one shield.
struct DrawReward : BaseData {
    int32_t typeId = 0;
    int32_t num = 0;
};

struct TaskReward : BaseData {
    int32_t typeId = 0;
    int32_t num = 0;
};

// A new list of the rows of slot (areaId, posIdx), in the order of `rows`.
std::vector<BuildingCfgPtr> SelectBldCfgByPos(const std::vector<BuildingCfgPtr>& rows, int32_t areaId, int32_t posIdx);
