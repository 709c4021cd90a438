#pragma once
// Dims a button that starts a raid (a friend's row, a raider's row) while the player holds no
// attack charge: a raid spends one. Its caption then says why. Sits on the button's node,
// whose text is the caption.
#include <string>

#include "engine/Behaviour.h"
#include "village/RaidCharge.h"

class RaidButtonGate : public Engine::Behaviour {
public:
    static constexpr const char* NoChargeCaption = "No charge";
    // The tip of a raid that cannot start, where there is no button to dim.
    static constexpr const char* NoChargeTip = RaidCharge::NoChargeTip;

    // Whether the signed-in player holds a charge to raid with.
    static bool PlayerHasCharge() { return RaidCharge::PlayerHasCharge(); }

protected:
    void OnEnable() override { Refresh(); }
    void Update() override { Refresh(); }

private:
    void Refresh();

    std::string readyCaption;  // the caption the scene gave, taken on the first refresh
};
