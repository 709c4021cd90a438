#pragma once
// One shop entry: the icon of the slot's level and the price of the next one, or "Max".
// The entry's node name begins with the digit of the building whose upgrade effect it plays;
// its child "btnAddLevel" is the upgrade button.
#include <cstdint>
#include <vector>

#include "framework/StageActorSimplify.h"
#include "village/BuildingCfg.h"

namespace Engine {
class Node;
}

class ShopPfb : public Lumenkit::StageActorSimplify {
public:
    static constexpr const char* AddLevelButtonName = "btnAddLevel";

    std::vector<BuildingCfgPtr> cfgs;
    Engine::Node* txtCostNum = nullptr;
    int32_t level = 0;
    Engine::Node* imageIcon = nullptr;
    // The row whose price the upgrade pays; none until a level below the highest was shown.
    BuildingCfgPtr bcg;

    void RefreshPfb(int32_t level);
    void BtnAddLevel();

protected:
    void OnBeforeDestroy() override {}
};
