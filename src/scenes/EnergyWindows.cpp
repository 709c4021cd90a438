/*
 * Places the energy bar and clock inside the village's energy counter box and builds two
 * screen-filling overlays on the canvas. BuildEnergyWindows finds the box by its path under the
 * MainCity node, so the village's counters have to be built first. The energy window is handed to
 * MainCity, while the low-energy panel is left to a LowEnergyWatcher on its parent. Button actions
 * keep raw pointers to the window, the panel and the MainCity, so those must live as long as the
 * buttons do.
 */
#include "scenes/EnergyWindows.h"

#include <string>

#include "engine/AudioSource.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "scenes/UiKit.h"
#include "spin/AddEnergyWnd.h"
#include "spin/EnergyAdder.h"
#include "spin/EnergyBarFill.h"
#include "spin/LowEnergyWatcher.h"
#include "village/GameRoot.h"
#include "village/MainCity.h"

namespace Scenes {

namespace {

using Engine::Color;
using Engine::Node;

constexpr Color Shade{0, 0, 0, 0.5f};
constexpr Color Night{0.15f, 0.1f, 0.3f, 0.85f};
constexpr Color Violet{0.55f, 0.35f, 0.9f, 1};
constexpr Color Stop{0.85f, 0.25f, 0.2f, 1};

// The panels give up raycasts so that they take no presses meant for what lies beneath. The bar is
// a child of its back and has the same 150 by 14 size, so at full width it covers the back
// exactly.
void BuildClockAndBar(Node& energyBox, GameRoot& gameRoot) {
    Node& back = UiPanel(energyBox, "EnergyBarBack", {35, -38}, {150, 14}, {0.2f, 0.15f, 0.3f, 0.35f});
    back.GetComponent<Engine::Image>()->raycastTarget = false;
    Node& bar = UiPanel(back, "EnergyBar", {0, 0}, {150, 14}, Violet);
    bar.GetComponent<Engine::Image>()->raycastTarget = false;
    bar.AddComponent<EnergyBarFill>()->gameRoot = &gameRoot;

    Node& pill = UiPanel(energyBox, "EnergyClockBack", {0, -92}, {150, 46}, Night);
    pill.GetComponent<Engine::Image>()->raycastTarget = false;
    Node& clock = UiText(pill, "EnergyClock", {0, 0}, {150, 46}, "", 30, Color::White());
    auto* adder = clock.AddComponent<EnergyAdder>();
    adder->gameRoot = &gameRoot;
}

struct Way {
    const char* icon;
    const char* text;
};

void BuildAddEnergy(Node& canvas, MainCity& mainCity) {
    Node& window = UiFill(canvas, "AddEnergyWnd");
    window.AddComponent<Engine::Image>()->color = Shade;
    auto* energy = window.AddComponent<AddEnergyWnd>();
    CloseOnEscape(window, [energy] { energy->btnClose(); });
    Node& board = UiPanel(window, "Board", {0, 0}, {920, 1240}, Cream);
    UiText(board, "Title", {0, 540}, {800, 90}, "More energy", 58, Ink);
    UiIcon(board, "Icon", {0, 360}, {260, 260}, "Energy/full");
    const Way ways[] = {
        {"Energy/clock", "One energy comes back every 10 minutes, up to 10."},
        {"Energy/meal", "Send a photo or a note of a healthy meal and earn energy."},
        {"Energy/wheel", "Energy sectors of the wheel pay up to 3 at once."},
    };
    // Rows sit 210 apart, at y = 130, -80 and -290. The bound matches the entries of `ways`; a
    // fourth row would land at -500, on top of the two buttons.
    for (int i = 0; i < 3; ++i) {
        const float y = 130.0f - 210.0f * static_cast<float>(i);
        UiIcon(board, "WayIcon" + std::to_string(i), {-330, y}, {150, 150}, ways[i].icon);
        Node& text = UiText(board, "Way" + std::to_string(i), {90, y}, {620, 170}, ways[i].text, 36, Ink);
        text.GetComponent<Engine::Text>()->alignment = Engine::TextAlignment::MiddleLeft;
    }
    AddEnergyWnd* self = energy;
    MainCity* city = &mainCity;
    // Closes this window before opening the quests, so that the one does not stay open over the
    // other; it goes through btnClose, as Escape does.
    UiButton(board, "BtnMeals", {-190, -500}, {330, 110}, Go, "Meal quests", "OpenTaskWnd", [self, city] {
        self->btnClose();
        city->OpenTaskWnd();
    });
    UiButton(board, "BtnCloseEnergy", {190, -500}, {330, 110}, Stop, "Close", "btnClose", [self] { self->btnClose(); });
    window.SetActive(false);
    mainCity.addEnergyWnd = energy;
}

// The watcher sits on the holder, which stays active, and just the Panel child is switched on and
// off. Hiding the holder instead would deactivate the node the watcher lives on.
void BuildLowEnergy(Node& canvas, MainCity& mainCity) {
    Node& holder = UiFill(canvas, "LowEnergy");
    holder.AddComponent<LowEnergyWatcher>();
    Node& panel = UiFill(holder, "Panel");
    panel.AddComponent<Engine::Image>()->color = Shade;
    auto* buzz = panel.AddComponent<Engine::AudioSource>();
    buzz->clip = "denied";
    buzz->playOnAwake = true;
    Node& card = UiPanel(panel, "Card", {0, 40}, {840, 900}, Cream);
    UiText(card, "Title", {0, 370}, {760, 90}, "Out of energy", 58, Ink);
    UiIcon(card, "Icon", {0, 140}, {320, 320}, "Energy/empty");
    UiText(card, "Text", {0, -110}, {740, 170},
           "A spin costs 1 energy. It comes back one every 10 minutes, or sooner with a healthy meal.", 36, Ink);
    Node* self = &panel;
    MainCity* city = &mainCity;
    UiButton(card, "BtnGetEnergy", {-180, -340}, {320, 110}, Go, "Get energy", "GetEnergy", [self, city] {
        self->SetActive(false);
        city->OpenAddEnergyWnd();
    });
    UiButton(card, "BtnLowEnergyOk", {180, -340}, {320, 110}, Violet, "OK", "CloseLowEnergyPanel",
             [self] { self->SetActive(false); });
    panel.SetActive(false);
}

}  // namespace

void BuildEnergyWindows(Node& canvas, GameRoot& gameRoot, MainCity& mainCity) {
    // The path has to match BuildCounters, which names the box "TxtEnergyNum" + "Box" under
    // "TopBar". If it is not found, the bar and clock are left out with a logged error and both
    // windows are still built.
    if (Node* energyBox = mainCity.GetNode()->Find("TopBar/TxtEnergyNumBox")) {
        BuildClockAndBar(*energyBox, gameRoot);
    } else {
        canvas.GetRuntime().GetLog().Error("BuildEnergyWindows: the village window has no energy counter box");
    }
    BuildAddEnergy(canvas, mainCity);
    BuildLowEnergy(canvas, mainCity);
}

}  // namespace Scenes
