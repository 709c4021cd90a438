#pragma once
// One shop entry: the icon of the slot's level and the price of the next one, or "Max".
// The entry's node name begins with the digit of the building whose upgrade effect it plays;
// its child "btnAddLevel" is the upgrade button. The button is usable whenever a next level
// exists (also for the next player after a sign-out) and hidden at the top level; it is drawn
// dimmed while the player cannot pay, and a press then says so.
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
    // Optional: the level line ("Level 3").
    Engine::Node* txtLevel = nullptr;
    // The upgrade button's colour while the player can pay the price, and while not.
    Engine::Color affordableColor{0.3f, 0.7f, 0.3f, 1};
    Engine::Color unaffordableColor{0.62f, 0.66f, 0.6f, 1};

    void RefreshPfb(int32_t level);
    void BtnAddLevel();
    // Colours the upgrade button by whether the signed-in player can pay the shown price.
    void ShowAffordable();

protected:
    void Update() override { ShowAffordable(); }
    void OnBeforeDestroy() override {}

private:
    Engine::Node* UpgradeButton() const;
};
