#pragma once
// Shown when the player takes a meal's reward: what it paid, in coins and energy.
#include "common/ReplyReward.h"
#include "framework/StageActorSimplify.h"

namespace Engine {
class Node;
}

class RewardTakenPanel : public Lumenkit::StageActorSimplify {
public:
    Engine::Node* summary = nullptr;    // "You got 150 coins and 2 energy."
    Engine::Node* coinRow = nullptr;    // shown when coins were paid; child "Amount" reads "+150"
    Engine::Node* energyRow = nullptr;  // the same for energy

    // paid: what reached the counters; worth: what the replies gave (more energy than fits
    // under the energy cap is not paid).
    static std::string Summary(const Common::Reward& paid, const Common::Reward& worth);
    void ShowReward(const Common::Reward& paid, const Common::Reward& worth);
    void BtnClose() { Hide(); }

protected:
    void OnBeforeDestroy() override {}
};
