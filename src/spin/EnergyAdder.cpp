/*
 * Regrows energy from two sources that share one timer: Update counts it down during play, and
 * GetTime makes up for time away from the values StoreTime left in the preferences. The
 * awaitingRestore flag links them: StoreTime sets it, GetTime clears it, and Update does not count
 * down while it is set. Energy is changed only through the game root, while the cached record
 * tells Update whether the cap is reached.
 */
#include "spin/EnergyAdder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Prefs.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "spin/LocalTimeStamp.h"
#include "spin/PlayerRecord.h"
#include "village/GameRoot.h"

namespace {

int32_t WholeUnits(double elapsed, float interval) {
    // Written as a negated test so that not a number is refused along with 0 and negative
    // intervals.
    if (!(interval > 0)) return 0;
    const double units = std::trunc(elapsed / interval);
    // Clamped before the cast, since converting a double outside the int32_t range is undefined.
    // For example, 1250 seconds at 600 each give 2.08, so 2 units.
    return static_cast<int32_t>(std::clamp<double>(units, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Fractions are dropped and negative time reads as 0: 65.9 gives "1:05" and -3 gives "0:00".
std::string EnergyAdder::ClockText(float secondsLeft) {
    const float left = std::max(secondsLeft, 0.0f);
    const auto minutes = static_cast<int64_t>(left / 60);
    const auto seconds = static_cast<int64_t>(left) % 60;
    return std::to_string(minutes) + ":" + (seconds < 10 ? "0" : "") + std::to_string(seconds);
}

void EnergyAdder::Awake() {
    if (!timerText) timerText = GetComponent<Engine::Text>();
}

void EnergyAdder::Start() { GetTime(); }

GameRoot* EnergyAdder::Root() const { return gameRoot ? gameRoot : GameRoot::instance(); }

void EnergyAdder::GetTime() {
    if (!awaitingRestore) return;
    awaitingRestore = false;
    Engine::Runtime& runtime = GetRuntime();
    Engine::Prefs& prefs = runtime.GetPrefs();
    const float t0 = prefs.GetFloat(TimeOnExitKey, 0);
    // Set before the stored moment is examined, so a missing or unreadable one still leaves the
    // clock at its stored time.
    timer = Timer(t0);
    if (!prefs.HasKey(SysStringKey)) return;
    const std::string stored = prefs.GetString(SysStringKey);
    const std::optional<double> moment = Spin::DecodeLocalTimeStamp(stored);
    if (!moment) {
        runtime.GetLog().Warning("EnergyAdder: the stored moment \"" + stored +
                                 "\" is not a time stamp; the time away earns no energy");
        return;
    }
    currentDate = runtime.GetClock().UtcSecondsPrecise();
    oldDate = *moment;
    // A clock set back is no time away: it must not take energy.
    const double elapsed = std::max(currentDate - oldDate, 0.0);
    count = WholeUnits(elapsed, waitTime);
    runtime.GetLog().Info("time remaining " + std::to_string(count));
    if (GameRoot* root = Root()) root->AddEnergy(count);
    // With 100 seconds left and 40 away, no unit is credited and the clock goes on from 60.
    timer = Timer(static_cast<float>(t0 - elapsed));
}

void EnergyAdder::StoreTime() {
    Engine::Runtime& runtime = GetRuntime();
    Engine::Prefs& prefs = runtime.GetPrefs();
    prefs.SetFloat(TimeOnExitKey, timer.timeLeft);
    prefs.SetString(SysStringKey, Spin::EncodeLocalTimeStamp(runtime.GetClock().UtcSecondsPrecise()));
    prefs.Save();
    // Stops the countdown in Update and lets the next GetTime through; without it the coming
    // absence would earn nothing.
    awaitingRestore = true;
}

void EnergyAdder::Update() {
    GameRoot* root = Root();
    const auto record = Spin::CurrentRecord();
    if (!root || !root->hasInitialized || !record) return;
    if (record->energy < root->energyCap) {
        // Between a store and its restore the restore accounts for the time.
        if (!awaitingRestore) timer.countDown();
        if (timer.isFinished()) {
            // The new interval starts before the text is set, so the frame that gives a unit
            // already shows "10:00" with the default waitTime.
            timer = Timer(waitTime);
            root->AddEnergy(1);
        }
        Show(ClockText(timer.timeLeft));
        return;
    }
    Show(FullText);
    count = 0;
    // Held at a whole interval: a restore may have left the clock at 0 or below, which would
    // give back the next unit spent at once.
    timer.SetMaxTime(waitTime);
    timer.refresh();
}

void EnergyAdder::Show(const std::string& text) {
    if (timerText) timerText->text = text;
}

void EnergyAdder::OnApplicationFocus(bool hasFocus) {
    if (hasFocus) {
        GetTime();
    } else {
        StoreTime();
    }
}

void EnergyAdder::OnApplicationPause(bool paused) {
    if (paused) {
        StoreTime();
    } else {
        GetTime();
    }
}

void EnergyAdder::OnApplicationQuit() { StoreTime(); }
