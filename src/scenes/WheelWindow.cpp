/*
 * Builds the spin window as a node tree, wires its controls and leaves it hidden. A press on the
 * spin button runs FortuneWheelButton::Press, whose listeners turn the wheel and later take the
 * energy; the wheel's end-of-spin event then leads to DrawWnd::FinishDraw, which pays out. The
 * build order matters: the sectors must be laid before their holder node is looked up, and the
 * prompt must exist before the button that refers to it. The listeners keep plain pointers into
 * this tree and to the game root, so those must outlive them.
 */
#include "scenes/WheelWindow.h"

#include <cmath>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Button.h"
#include "engine/FortuneWheel.h"
#include "engine/FortuneWheelButton.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "scenes/SpinTemplates.h"
#include "scenes/UiKit.h"
#include "spin/DrawGiftPfb.h"
#include "spin/DrawWnd.h"
#include "spin/EnergyWatcher.h"
#include "spin/SpinHijacker.h"
#include "village/GameRoot.h"
#include "village/RewardTables.h"

namespace Scenes {

namespace {

using Engine::Color;
using Engine::Node;
using Engine::Vec2;

constexpr Color Shade{0.08f, 0.05f, 0.2f, 0.7f};
// The open window's position (DrawWnd::OpenPosition) is not the screen's centre; the content
// sits back by as much, so that the open window shows it centred.
constexpr Vec2 ContentOffset{-DrawWnd::OpenPosition.x, -DrawWnd::OpenPosition.y};
// The shade ends below the village's counters, which stay in view (screen units).
constexpr float ShadeTop = 815;
// The canvas's lower edge is at -960, so the shade runs 40 units past it. Height is 815 + 1000 =
// 1815 and the centre y is -92.5, before the content offset.
constexpr float ShadeBottom = -1000;
// Shared by the glow, the wheel, the reveal and its backdrop, which keeps them concentric; in
// Content's coordinates.
constexpr Vec2 WheelCentre{0, 90};
constexpr float WheelSize = 880;

// Sector paints, round the wheel from the top.
constexpr Color SectorColors[] = {
    {0.91f, 0.27f, 0.33f, 1}, {0.99f, 0.62f, 0.16f, 1}, {0.98f, 0.83f, 0.2f, 1}, {0.45f, 0.78f, 0.3f, 1},
    {0.18f, 0.72f, 0.7f, 1},  {0.25f, 0.55f, 0.92f, 1}, {0.5f, 0.38f, 0.86f, 1}, {0.86f, 0.35f, 0.7f, 1},
    {0.96f, 0.45f, 0.3f, 1},  {0.3f, 0.66f, 0.45f, 1},
};

// The form depends on the reward kind: an amount of 5 reads "5" for kind 1, "5+" for kind 6 and
// "x5" for the rest.
std::string SectorLabel(const DrawReward& reward) {
    switch (reward.typeId) {
        case 1:
            return std::to_string(reward.num);
        case 6:
            return std::to_string(reward.num) + "+";
        default:
            return "x" + std::to_string(reward.num);
    }
}

// Sectors and holders are made in one loop so that their indices match: DrawWnd gives child i the
// reward i and pays by sector index. The labels come from MakeDrawRewards but the payout from the
// configuration service's list, so both must keep the same order.
void LaySectors(Engine::FortuneWheel& wheel, Node& face, Engine::Runtime& runtime) {
    Node& holders = UiNode(face, "ReelGiftCtt", {0, 0}, {WheelSize, WheelSize});
    const std::vector<DrawReward> rewards = MakeDrawRewards();
    // Degrees per sector: ten rewards give 36.
    const float width = 360.0f / static_cast<float>(rewards.size());
    for (size_t i = 0; i < rewards.size(); ++i) {
        Engine::WheelSector sector;
        // Past ten sectors the paints repeat from the first; with eleven, the last and the first
        // sector would be neighbours of one colour.
        sector.color = SectorColors[i % std::size(SectorColors)];
        sector.picture = runtime.LoadSprite(DrawWnd::GiftSpriteFolder + std::to_string(rewards[i].typeId));
        sector.label = SectorLabel(rewards[i]);
        wheel.sectors.push_back(std::move(sector));
        // The holder sits where its sector is at rest; the look is the wheel's.
        const float angle = static_cast<float>(i) * width * std::numbers::pi_v<float> / 180;
        // Sine gives x and cosine y, so angle 0 is at the top and angles grow clockwise. With ten
        // sectors the reach is 272.8 and holder 1, at 36 degrees, lies near (160, 221).
        const float reach = WheelSize * 0.31f;
        Node& holder =
            UiNode(holders, "Gift" + std::to_string(i), {reach * std::sin(angle), reach * std::cos(angle)}, {120, 120});
        // Still without a reward here; DrawWnd::InitGift fills it when the window starts.
        holder.AddComponent<DrawGiftPfb>();
    }
}

// Puts the picture, the energy checks and both button components on one node. The plain Button
// goes to the wheel, while the returned FortuneWheelButton goes to DrawWnd for its camera.
Engine::FortuneWheelButton& BuildSpinButton(Node& face, Engine::FortuneWheel& wheel, GameRoot& gameRoot,
                                            Node& noEnergyPrompt) {
    Node& node = UiNode(face, "SpinButton", {0, 0}, {250, 250});
    auto* image = node.AddComponent<Engine::Image>();
    image->sprite = node.GetRuntime().LoadSprite("Spin/hub");
    auto* label = node.AddComponent<Engine::Text>();
    label->text = "SPIN";
    label->fontSize = 46;
    label->color = Color::White();
    label->alignment = Engine::TextAlignment::MiddleCenter;
    auto* energy = node.AddComponent<EnergyWatcher>();
    energy->gameRoot = &gameRoot;
    energy->NoEnergyPrompt = &noEnergyPrompt;
    auto* press = node.AddComponent<Engine::FortuneWheelButton>();
    // Despite its name the call answers yes or no, and a no also brings up the low-energy panel.
    press->pressCheck = [energy] { return energy->GetEnergyCount(); };
    Engine::FortuneWheel* turning = &wheel;
    // The same listener name serves two events: the Button's click below leads to Press, and this
    // one leads on to the wheel.
    press->onClick.AddListener(SpinOperation, [turning] { turning->Spin(); });
    press->onPressEnded.AddListener("UseEnergy", [energy] { energy->UseEnergy(); });
    auto* button = node.AddComponent<Engine::Button>();
    button->onClick.AddListener(SpinOperation, [press] { press->Press(); });
    wheel.spinButton = button;
    return *press;
}

// Starts hidden; EnergyWatcher::UseEnergy shows it and only OK hides it here. It spans y -765 to
// -615, just clear of the cost strip that ends at -610.
Node& BuildNoEnergyPrompt(Node& content) {
    Node& prompt = UiPanel(content, "NoEnergyPrompt", {0, -690}, {760, 150}, Cream);
    UiText(prompt, "Text", {-80, 0}, {560, 130}, "No energy left for this spin.", 36, Ink);
    Node* self = &prompt;
    UiButton(prompt, "BtnOk", {290, 0}, {140, 100}, {0.3f, 0.65f, 0.95f, 1}, "OK", "CloseNoEnergyPrompt",
             [self] { self->SetActive(false); });
    prompt.SetActive(false);
    return prompt;
}

// The backdrop is a sibling of the reveal, not its child, so DrawWnd has to switch both on and
// off.
Node& BuildReveal(Node& content, DrawWnd& window) {
    Node& backdrop = UiIcon(content, "GiftShowBackdrop", WheelCentre, {640, 640}, "Spin/reveal");
    backdrop.SetActive(false);
    window.giftShowBackdrop = &backdrop;
    Node& reveal = UiNode(content, "GiftShow", WheelCentre, {400, 400});
    auto* picture = reveal.AddComponent<Engine::Image>();
    picture->raycastTarget = false;
    // State 0 is rest; FinishDraw sets 1 and EndReveal returns it to 0.
    reveal.AddComponent<Engine::Animator>()->SetInteger(DrawWnd::RevealState, 0);
    auto* fanfare = reveal.AddComponent<Engine::AudioSource>();
    fanfare->clip = "reward";
    fanfare->playOnAwake = true;
    UiPanel(reveal, "Ribbon", {0, 215}, {420, 96}, Danger);
    UiText(reveal, "Won", {0, 215}, {420, 96}, "You won!", 48, Color::White());
    UiPanel(reveal, "AmountBack", {0, -205}, {300, 92}, {0.15f, 0.1f, 0.3f, 0.9f});
    // Empty until FinishDraw writes the amount, such as "x 300".
    Node& amount = UiText(reveal, "Amount", {0, -205}, {300, 92}, "", 56, {1, 0.86f, 0.3f, 1});
    window.giftShowNum = amount.GetComponent<Engine::Text>();
    reveal.SetActive(false);
    return reveal;
}

// The close button goes through the game root, whereas the escape handler set in BuildWheelWindow
// calls DrawWnd::CloseWnd directly.
void BuildHeader(Node& content, GameRoot& gameRoot) {
    UiIcon(content, "Banner", {0, 690}, {760, 180}, "Spin/banner");
    UiText(content, "Title", {0, 700}, {600, 100}, "Lucky Wheel", 64, Color::White());
    GameRoot* root = &gameRoot;
    UiButton(content, "BtnCloseDraw", {440, 700}, {110, 110}, Danger, "X", "HideDrowWndAttack",
             [root] { root->HideDrowWndAttack(); });
}

// The cost is fixed text; EnergyWatcher::UseEnergy takes the actual unit, so a new price means
// changing both.
void BuildFooter(Node& content) {
    UiPanel(content, "CostBack", {0, -560}, {520, 100}, {0.15f, 0.1f, 0.3f, 0.8f});
    UiIcon(content, "CostIcon", {-190, -560}, {84, 84}, "drawGift/5");
    UiText(content, "Cost", {40, -560}, {420, 90}, "1 energy a spin", 40, Color::White());
}

}  // namespace

DrawWnd& BuildWheelWindow(Node& canvas, GameRoot& gameRoot) {
    Engine::Runtime& runtime = canvas.GetRuntime();
    // Comes before the coin burst template is loaded further down.
    RegisterSpinTemplates(runtime);
    Node& window =
        UiNode(canvas, "DrawWnd", {DrawWnd::ClosedPosition.x, DrawWnd::ClosedPosition.y}, {CanvasWidth, CanvasHeight});
    auto* draw = window.AddComponent<DrawWnd>();
    CloseOnEscape(window, [draw] { draw->CloseWnd(); });
    // Must share the node with DrawWnd, whose Start looks for the wheel there and nowhere else.
    auto* wheel = window.AddComponent<Engine::FortuneWheel>();
    // The shade catches presses, so the village under it stays out of reach.
    UiPanel(window, "Shade", {ContentOffset.x, (ShadeTop + ShadeBottom) / 2 + ContentOffset.y},
            {CanvasWidth + 200, ShadeTop - ShadeBottom}, Shade);
    Node& content = UiNode(window, "Content", ContentOffset, {CanvasWidth, CanvasHeight});
    Node& glow = UiIcon(content, "Glow", WheelCentre, {1180, 1180}, "Spin/rays");
    // Turns 0.2 degrees a frame about negative z: at 60 frames a second, a full turn takes 30
    // seconds.
    glow.AddComponent<SpinHijacker>()->SetActive(true, {0, 0, -1}, 0.2f);

    Node& face = UiNode(content, "Wheel", WheelCentre, {WheelSize, WheelSize});
    wheel->face = &face;
    wheel->pointerPicture = runtime.LoadSprite("Spin/pointer");
    auto* tick = face.AddComponent<Engine::AudioSource>();
    tick->clip = "tick";
    wheel->tickSound = tick;
    LaySectors(*wheel, face, runtime);
    BuildHeader(content, gameRoot);
    BuildFooter(content);
    Node& prompt = BuildNoEnergyPrompt(content);
    Engine::FortuneWheelButton& press = BuildSpinButton(face, *wheel, gameRoot, prompt);
    Node& reveal = BuildReveal(content, *draw);

    draw->ReelGiftCtt = face.FindChild("ReelGiftCtt");
    draw->spinButton = &press;
    draw->DrawWndObject = &face;
    draw->giftShow = &reveal;
    draw->coinAnimation = runtime.LoadTemplate(CoinBurstTemplate);
    DrawWnd* self = draw;
    // A spin cut short by CloseWnd is meant to pay through this same listener.
    wheel->onSpinEnded.AddListener("FinishDraw", [self] { self->FinishDraw(); });

    // OpenWnd switches both back on, the face separately from the window.
    face.SetActive(false);
    window.SetActive(false);
    gameRoot.drawWnd = draw;
    // Filled by position: open, close, then the camera refresh.
    gameRoot.drawWndOps = {[self] { self->OpenWnd(); }, [self] { self->CloseWnd(); }, [self] { self->InitWnd(); }};
    return *draw;
}

}  // namespace Scenes
