#pragma once
// A text element showing the visited friend's coins as a whole number; empty when no friend
// is being visited.
#include "engine/Behaviour.h"

class SetSameAsFriendCoins : public Engine::Behaviour {
protected:
    void Update() override;
};
