#include "scenes/SpinWindows.h"

#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "scenes/EnergyWindows.h"
#include "scenes/RaidWindows.h"
#include "scenes/UiKit.h"
#include "scenes/WheelWindow.h"
#include "spin/ChargeWatcher.h"
#include "spin/ExtraCoinsWatcher.h"
#include "village/GameRoot.h"
#include "village/MainCity.h"

namespace Scenes {

namespace {

struct Float {
    const char* box;
    ExtraCoinsWatcher::Countertype counter;
    Engine::Color color;
};

constexpr Float Floats[] = {
    {"TxtCoinNumBox", ExtraCoinsWatcher::Countertype::Coins, {1, 0.86f, 0.3f, 0}},
    {"TxtEnergyNumBox", ExtraCoinsWatcher::Countertype::Energy, {0.85f, 0.7f, 1, 0}},
    {"TxtShieldNumBox", ExtraCoinsWatcher::Countertype::Shield, {0.65f, 0.85f, 1, 0}},
};

// Under each counter, clear of the energy clock; invisible until a change.
void BuildFloats(MainCity& mainCity) {
    Engine::Node* bar = mainCity.GetNode()->FindChild("TopBar");
    for (const Float& f : Floats) {
        Engine::Node* box = bar ? bar->FindChild(f.box) : nullptr;
        if (!box) {
            mainCity.GetRuntime().GetLog().Error(std::string("BuildSpinWindows: the village window has no ") + f.box);
            continue;
        }
        Engine::Node& node = UiText(*box, "Float", {0, -160}, {260, 90}, "", 40, f.color);
        node.AddComponent<ExtraCoinsWatcher>()->countertype = f.counter;
    }
}

}  // namespace

void BuildSpinWindows(Engine::Node& canvas, GameRoot& gameRoot, MainCity& mainCity) {
    BuildFloats(mainCity);
    BeAttackFriendWnd& attack = BuildRaidWindows(canvas);
    Engine::Node& watchers = *mainCity.GetNode()->CreateChild("ChargeWatcher");
    watchers.AddComponent<ChargeWatcher>()->beAttackFriendWnd = &attack;
    BuildWheelWindow(canvas, gameRoot);
    BuildEnergyWindows(canvas, gameRoot, mainCity);
}

}  // namespace Scenes
