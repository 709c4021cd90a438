#pragma once
// Fires the trigger "T" of the animation controller on its own node, for animated menus.
#include "engine/Behaviour.h"

class MenuScript : public Engine::Behaviour {
public:
    static constexpr const char* Trigger = "T";

    void SetTrigger();
};
