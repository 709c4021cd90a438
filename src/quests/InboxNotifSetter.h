#pragma once
// The mailbox badge: its image is drawn exactly while one of the player's meals holds a
// reviewer's reply not yet taken. Until the game root has initialised it keeps its state.
#include "engine/Behaviour.h"

class GameRoot;

class InboxNotifSetter : public Engine::Behaviour {
public:
    GameRoot* gameRoot = nullptr;  // kept for the scene; the step reads the game root alive now

protected:
    void Update() override;
};
