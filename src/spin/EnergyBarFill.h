#pragma once
// An image used as the energy bar: filled to energy / cap every frame once the game root is
// set up; energy above the cap is brought down to it first.
#include "engine/Behaviour.h"

class GameRoot;

class EnergyBarFill : public Engine::Behaviour {
public:
    GameRoot* gameRoot = nullptr;  // none: the game root alive now

protected:
    void Update() override;
};
