#pragma once
// The count of unread inbox messages on a button: its "Bubble" child is shown with the count
// while there are any, hidden otherwise. Reflects the cached record frame by frame.
#include "engine/Behaviour.h"

namespace Engine {
class Node;
}

class InboxBadge : public Engine::Behaviour {
public:
    Engine::Node* bubble = nullptr;
    Engine::Node* count = nullptr;  // a text

    // Unread messages in the signed-in player's record; 0 without one.
    static int UnreadCount();

protected:
    void Update() override;
};
