#pragma once
// The reviewer's stand-in for testers: in debug mode, `time` seconds after a meal gets a
// pending submission it answers that meal's submissions with a simulated reply, one meal
// (breakfast, lunch, dinner first) per period. Idle while nothing is pending.
#include <functional>
#include <optional>

#include "engine/Behaviour.h"
#include "framework/Timer.h"

class GameRoot;

class PendSubWatcher : public Engine::Behaviour {
public:
    float time = 3;
    std::optional<Timer> timer;  // made when the watcher wakes
    GameRoot* _gr = nullptr;     // none: the game root alive now
    // Whether the debug mode is on; unset, it is off.
    std::function<bool()> isDebugMode;

protected:
    void Awake() override;
    void Update() override;

private:
    void ReviewerStep();
    GameRoot* Root() const;
};
