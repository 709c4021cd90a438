#pragma once
// Shows its label while the player is signed in and the login gate still waits for the
// player's records, so that the wait reads as loading rather than as a frozen screen.
// Put it on a node that stays active (the label's parent), not on the label itself.
#include "engine/Behaviour.h"

namespace Engine {
class Node;
}

class LoadingIndicator : public Engine::Behaviour {
public:
    Engine::Node* label = nullptr;

    // Signed in and not everything cached yet.
    static bool Waiting();

protected:
    void Update() override;
};
