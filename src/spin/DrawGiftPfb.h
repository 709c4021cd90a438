#pragma once
// The reward laid on one sector's gift holder of the wheel. Data only: the sector's look is
// made by the scene.
#include <cstdint>

#include "engine/Component.h"
#include "village/BuildingCfg.h"

class DrawGiftPfb : public Engine::Component {
public:
    int32_t giftType = 0;
    int32_t giftNum = 0;
    DrawReward drawReward;

    void InitPfb(const DrawReward& dr);
};
