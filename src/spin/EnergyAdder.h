#pragma once
// Energy regrowth: below the cap one unit comes back every waitTime seconds of play, shown as
// an "m:ss" clock ("Full" at the cap). Leaving the game (quit, focus lost, pause) stores the
// clock and the moment; coming back (first frame, focus, resume) credits one unit per
// waitTime of the time away and sets the clock to the stored time left minus the time away.
//
// Each stored moment is credited once: a resume that brings both a focus and a pause
// notification restores once, and the clock stands still between a store and its restore, so
// time away counts once whether or not frames ran meanwhile. A clock set back counts as no
// time away. At the cap the clock is held at a full interval.
#include <cstdint>
#include <string>

#include "engine/Behaviour.h"
#include "framework/Timer.h"

namespace Engine {
class Text;
}
class GameRoot;

class EnergyAdder : public Engine::Behaviour {
public:
    static constexpr const char* TimeOnExitKey = "TimeOnExit";
    static constexpr const char* SysStringKey = "sysString";
    static constexpr const char* FullText = "Full";

    float waitTime = 600;
    GameRoot* gameRoot = nullptr;       // none: the game root alive now
    int32_t count = 0;                  // units credited for the last absence; 0 whenever full
    Engine::Text* timerText = nullptr;  // none: the text on this node
    Timer timer{0};
    // The last restore's moments, seconds since 1970 UTC: now, and the stored one.
    double currentDate = 0;
    double oldDate = 0;

    void GetTime();
    void StoreTime();
    // "{0}:{1:00}": whole minutes, then the whole seconds within the minute.
    static std::string ClockText(float secondsLeft);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    GameRoot* Root() const;
    void Show(const std::string& text);

    // A store has not been restored yet; the game's start counts as coming back.
    bool awaitingRestore = true;
};
