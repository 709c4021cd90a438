#pragma once
// Testers' keyboard shortcuts. The back-quote key switches debug mode; in debug mode the
// keypad digits show and hide the toggle objects, and keypad 0 to 6, B and L change the
// player's resources, damage or repair the village, reset the meal-day marks, reset the
// buildings and sign in with the debug account. Other parts read IsDebugMode.
//
// The keys answer only when keysEnabled is set, which the scene takes from the settings
// (debugKeys): a release leaves it off, so that a player cannot give themselves coins.
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Handles.h"

namespace Engine {
class Node;
}

class DebugController : public Engine::Behaviour {
public:
    static constexpr const char* ModeTipPrefix = "Debug mode is ";

    // The one created last; null before and once it is gone.
    static DebugController* instance() { return _instance.Get(); }

    bool IsDebugMode = false;
    bool keysEnabled = false;
    // Switched by keypad k; entries may be missing.
    std::vector<Engine::NodeRef> toggleObjects;

protected:
    void Awake() override;
    void Update() override;

private:
    void Actions();

    static inline Engine::ComponentRef<DebugController> _instance;
};
