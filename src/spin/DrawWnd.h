#pragma once
// The spin window around the fortune wheel on its own node. It lays the wheel's rewards on
// the gift holders, slides open and closed, and when a spin has ended (FinishDraw, bound to
// the wheel's result notification) reveals the winning sector's reward for RevealSeconds and
// credits it through the game root at once, at the start of the reveal. A spin cut short by
// closing the window, or by the game quitting, ends at once and is credited all the same.
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "framework/StageActorSimplify.h"
#include "village/BuildingCfg.h"

namespace Engine {
class FortuneWheel;
class FortuneWheelButton;
class Node;
class Text;
struct Template;
}  // namespace Engine

class DrawWnd : public Lumenkit::StageActorSimplify {
public:
    static constexpr Engine::Vec3 OpenPosition{42.5f, 34.5f, 57.8f};
    static constexpr Engine::Vec3 ClosedPosition{17.2f, -54.8f, 117.5f};
    static constexpr float MoveSeconds = 0.3f;
    static constexpr float RevealSeconds = 1.2f;
    static constexpr const char* GiftSpriteFolder = "drawGift/";
    static constexpr const char* RevealState = "state";

    // Child i holds the gift of sector i.
    Engine::Node* ReelGiftCtt = nullptr;
    // Taken from the window's own node on its first frame.
    Engine::FortuneWheel* wheel = nullptr;
    Engine::FortuneWheelButton* spinButton = nullptr;
    // The wheel's visual: shown while the window is open.
    Engine::Node* DrawWndObject = nullptr;
    // Entry i: the reward of sector i; taken from the configuration service on the first frame.
    std::vector<DrawReward> drawRewardCfg;
    // The reveal: an Image for the reward's picture and an Animator with "state".
    Engine::Node* giftShow = nullptr;
    // Shows the revealed amount ("x 300"); optional.
    Engine::Text* giftShowNum = nullptr;
    // Shown behind the reveal while it lasts; optional.
    Engine::Node* giftShowBackdrop = nullptr;
    // Copied once for every coin reward.
    const Engine::Template* coinAnimation = nullptr;

    void OpenWnd();
    void CloseWnd();
    void FinishDraw();
    // The spin button takes the current main camera again (after a fresh game scene).
    void InitWnd();
    void InitGift();

protected:
    void Start() override;
    void OnDisable() override;
    void OnBeforeDestroy() override {}

private:
    void EndReveal();
    void Credit(const DrawReward& reward);

    unsigned moves = 0;  // a close hides the window only if no open came after it
    Engine::DelayId revealEnd = 0;
};
