#pragma once
// Shows its node's second child (the reward button) exactly while the meal has a reviewer's
// reply waiting.
#include <cstdint>

#include "engine/Behaviour.h"

class GameRoot;

class SetQuestRewardVisibility : public Engine::Behaviour {
public:
    int32_t ID = 1;           // quest number 1..3
    GameRoot* _gr = nullptr;  // none: the game root alive now

protected:
    void Update() override;
};
