#pragma once
// The energy checks of the wheel's spin button, on the button's node: whether a spin may
// start, and taking the one energy it costs when the press ends.
#include "engine/Behaviour.h"

namespace Engine {
class Node;
}
class GameRoot;

class EnergyWatcher : public Engine::Behaviour {
public:
    GameRoot* gameRoot = nullptr;  // none: the game root alive now
    Engine::Node* NoEnergyPrompt = nullptr;

    // True when there is energy to spend; otherwise shows the low-energy panel. Energy below
    // 0 (a record from elsewhere) counts as none, so it can never buy a spin.
    bool GetEnergyCount();
    // Takes one energy; with none left shows NoEnergyPrompt instead and changes nothing.
    bool UseEnergy();

private:
    GameRoot* Root() const;
};
