#pragma once
// Shows, every frame, the damaged look of each damaged building of level 2 and up, except
// while the spin window is shown. Child i of its node is the damage group of building i;
// child k of a group is the look of level k + 2.
#include <cstdint>

#include "engine/Behaviour.h"
#include "records/Records.h"

class GameRoot;

class DamageController : public Engine::Behaviour {
public:
    // Whether the game root's spin window is shown (false while the build has none).
    static bool SpinWindowShown(const GameRoot& root);

    // Shows (state true) or hides building x's damaged look of its current level.
    void SetDamage(int32_t x, bool state);
    // One frame's work for the given record and spin window state.
    void ShowFor(const PlayerData& record, bool spinWindowShown);

protected:
    void Update() override;
};
