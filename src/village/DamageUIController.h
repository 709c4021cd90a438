#pragma once
// Repair marks (child i of its node is the mark of building i, shown every frame while the
// building is damaged, at level 2 and up, with the spin window hidden and no friend
// visited), the repair price tables, and the repair and upgrade effect: a building burst at
// the building and a hammer on the screen.
#include <cstdint>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Handles.h"
#include "engine/Math.h"
#include "records/Records.h"

class DamageUIController : public Engine::Behaviour {
public:
    // The most recently created controller.
    static inline Engine::ComponentRef<DamageUIController> instance;

    // By building number.
    std::vector<int32_t> startingFixPrices;
    // By level - 1.
    std::vector<float> factors;
    // By building number: the world point where the effects play.
    std::vector<Engine::Vec3> fixPositiions;

    // Whole-number part of factors[level - 1] * startingFixPrices[building], in single
    // precision; -1 when either table has no entry for it.
    int32_t FixPrice(int32_t building, int32_t level) const;
    void SetFixing(int32_t i);
    // One frame's work for the given record and states.
    void ShowMarksFor(const PlayerData& record, bool spinWindowShown, bool inFriendMode);

protected:
    void Awake() override;
    void Update() override;
};
