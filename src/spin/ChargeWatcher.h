#pragma once
// Turns every rise of the attack-charge count into a raid on a random friend; the first
// reading after set-up, and the first of each player who signs in later in the run, is taken
// silently, and a fall only updates the reading.
#include <cstdint>
#include <string>

#include "engine/Behaviour.h"

class AttackFriendScreen;

class ChargeWatcher : public Engine::Behaviour {
public:
    int32_t lastRecordedCharges = -1;  // -1 until the first reading
    // The attack window (a raid/BeAttackFriendWnd), set in the scene.
    AttackFriendScreen* beAttackFriendWnd = nullptr;

protected:
    void Update() override;

private:
    std::string readingOf;  // the player whose record the last reading came from
};
