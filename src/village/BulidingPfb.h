#pragma once
// One building slot: shows the look of its level, the last look for any level beyond the
// looks, and none for a level of 0 or less.
#include <cstdint>
#include <vector>

#include "engine/Behaviour.h"
#include "village/BuildingCfg.h"

namespace Engine {
class Node;
}

class BulidingPfb : public Engine::Behaviour {
public:
    int32_t posId = 0;
    int32_t buildLevel = 0;
    // Recorded only; the damage looks are drawn by DamageController.
    int32_t breakLevel = 0;
    std::vector<BuildingCfgPtr> bdCfg;
    // Entry i shows level i + 1; an entry may be none.
    std::vector<Engine::Node*> pfbArr;

    void RefreshByLevel(int32_t level, int32_t breakLvl);
};
