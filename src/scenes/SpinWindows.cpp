/*
 * Puts the spin subsystem's windows on the canvas in a fixed order. The raid windows come first,
 * because the ChargeWatcher needs the attack window they return. The wheel and energy windows
 * follow, and the counter floats come last so that they lie over the rest.
 */
#include "scenes/SpinWindows.h"

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "raid/BeAttackFriendWnd.h"
#include "scenes/EnergyWindows.h"
#include "scenes/RaidWindows.h"
#include "scenes/UiKit.h"
#include "scenes/WheelWindow.h"
#include "spin/ChargeWatcher.h"
#include "village/ExtraCoinsWatcher.h"
#include "village/GameRoot.h"
#include "village/MainCity.h"

namespace Scenes {

namespace {

// Ties a counter box, found by name under the village window's "TopBar", to the counter its float
// watches. The colours below have an alpha of 0, so a float is invisible when built.
struct Float {
    const char* box;
    ExtraCoinsWatcher::Countertype counter;
    Engine::Color color;
};

constexpr Float Floats[] = {
    {"TxtCoinNumBox", ExtraCoinsWatcher::Countertype::Coins, {1, 0.86f, 0.3f, 0}},
    {"TxtEnergyNumBox", ExtraCoinsWatcher::Countertype::Energy, {0.9f, 1, 0.55f, 0}},
    {"TxtShieldNumBox", ExtraCoinsWatcher::Countertype::Shield, {0.7f, 0.95f, 1, 0}},
};

// Over every window, so that a change shows whatever is open (the spin window's title lies
// under the counters); each under its counter, clear of the energy clock.
void BuildFloats(Engine::Node& canvas, MainCity& mainCity) {
    constexpr float Below = 150;
    Engine::Node& layer = UiFill(canvas, "CounterFloats");
    Engine::Node* bar = mainCity.GetNode()->FindChild("TopBar");
    for (const Float& f : Floats) {
        Engine::Node* box = bar ? bar->FindChild(f.box) : nullptr;
        // A missing box costs only its own float. With no bar every box is null, so the test stops
        // before it touches the bar, and each of the three is logged.
        if (!box || !box->GetRect() || !bar->GetRect()) {
            mainCity.GetRuntime().GetLog().Error(std::string("BuildSpinWindows: the village window has no ") + f.box);
            continue;
        }
        // Adds the box's offset to the bar's to get a place on the layer: a bar at y 800 with a
        // box at y 0 puts the float at 800 + 0 - 150 = 650. The sum is right only while the box
        // sits directly in an unscaled bar.
        const Engine::Vec2 at = bar->GetRect()->anchoredPosition + box->GetRect()->anchoredPosition;
        Engine::Node& node =
            UiText(layer, std::string(f.box) + "Float", {at.x, at.y - Below}, {260, 90}, "", 40, f.color);
        node.AddComponent<ExtraCoinsWatcher>()->countertype = f.counter;
    }
}

}  // namespace

void BuildSpinWindows(Engine::Node& canvas, GameRoot& gameRoot, MainCity& mainCity) {
    BeAttackFriendWnd& attack = BuildRaidWindows(canvas);
    Engine::Node& watchers = *mainCity.GetNode()->CreateChild("ChargeWatcher");
    watchers.AddComponent<ChargeWatcher>()->beAttackFriendWnd = &attack;
    BuildWheelWindow(canvas, gameRoot);
    BuildEnergyWindows(canvas, gameRoot, mainCity);
    BuildFloats(canvas, mainCity);
}

}  // namespace Scenes
