/*
 * Runs the spin window from opening to payout. OpenWnd and CloseWnd slide the node between two
 * positions, and a shared counter tells a finished slide whether it still applies. When the wheel
 * reports the end of a spin, FinishDraw looks up the resting sector in drawRewardCfg, shows the
 * reveal and credits the reward through the game root. Start has to fill the wheel and the rewards
 * first; until then FinishDraw logs an error and pays nothing.
 */
#include "spin/DrawWnd.h"

#include <string>

#include "engine/Animator.h"
#include "engine/FortuneWheel.h"
#include "engine/FortuneWheelButton.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "spin/DrawGiftPfb.h"
#include "village/GameRoot.h"
#include "village/MainCity.h"
#include "village/ResSvc.h"

namespace {

// The reward kind that also sets off the coin burst.
constexpr int32_t CoinReward = 1;

}  // namespace

// A missing wheel or service is logged and set-up goes on; with no rewards, InitGift warns for
// each gift holder.
void DrawWnd::Start() {
    Engine::Log& log = GetRuntime().GetLog();
    wheel = GetNode()->GetComponent<Engine::FortuneWheel>();
    if (!wheel) log.Error("DrawWnd: no FortuneWheel on the window's own node; add it in the scene builder");
    if (ResSvc* svc = ResSvc::Instance()) {
        drawRewardCfg = svc->GetDrawRewardCfg();
    } else {
        log.Error("DrawWnd: the configuration service has not started, so the wheel has no rewards");
    }
    InitGift();
}

// The child index is the sector index. A child without DrawGiftPfb is skipped but still uses up
// its number.
void DrawWnd::InitGift() {
    if (!ReelGiftCtt) return;
    for (int i = 0; i < ReelGiftCtt->ChildCount(); ++i) {
        auto* pfb = ReelGiftCtt->Child(i)->GetComponent<DrawGiftPfb>();
        if (!pfb) continue;
        if (static_cast<size_t>(i) >= drawRewardCfg.size()) {
            GetRuntime().GetLog().Warning("DrawWnd.InitGift: gift holder " + std::to_string(i) +
                                          " has no reward (the wheel has " + std::to_string(drawRewardCfg.size()) +
                                          "); it stays empty");
            continue;
        }
        pfb->InitPfb(drawRewardCfg[static_cast<size_t>(i)]);
    }
}

// Raising the count makes a running close outdated: if the close took 2 and this makes 3, its
// callback finds 2 != 3 and leaves the window shown.
void DrawWnd::OpenWnd() {
    ++moves;
    Show();
    if (DrawWndObject) DrawWndObject->SetActive(true);
    TL_TransCTimeF(GetNode(), OpenPosition, MoveSeconds, nullptr);
}

// Finishing the spin comes first, while the window is still active, because FinishDraw skips the
// reveal on a hidden one.
void DrawWnd::CloseWnd() {
    // A spin still turning pays now, its reveal showing while the window slides away.
    if (wheel) wheel->Finish();
    if (GameRoot* root = GameRoot::instance(); root && root->mainCity) root->mainCity->Show();
    if (DrawWndObject) DrawWndObject->SetActive(false);
    // An open that comes while this slide runs keeps the window open.
    const unsigned closing = ++moves;
    // The component may be gone when the slide ends; the reference then yields null, where a plain
    // pointer would dangle.
    Engine::ComponentRef<DrawWnd> self(this);
    TL_TransCTimeF(GetNode(), ClosedPosition, MoveSeconds, [self, closing] {
        if (DrawWnd* wnd = self.Get(); wnd && wnd->moves == closing) wnd->Hide();
    });
}

void DrawWnd::InitWnd() {
    if (spinButton) spinButton->AcquireCamera();
}

void DrawWnd::FinishDraw() {
    Engine::Runtime& runtime = GetRuntime();
    // With no wheel, -1 takes the same error path as a sector beyond the list.
    const int sector = wheel ? wheel->CurrentSector() : -1;
    if (sector < 0 || static_cast<size_t>(sector) >= drawRewardCfg.size()) {
        runtime.GetLog().Error("DrawWnd.FinishDraw: the wheel rests on sector " + std::to_string(sector) +
                               ", which has no reward (the wheel has " + std::to_string(drawRewardCfg.size()) +
                               "); nothing is credited");
        return;
    }
    const DrawReward reward = drawRewardCfg[static_cast<size_t>(sector)];
    runtime.GetLog().Info("DrawWnd.FinishDraw: sector " + std::to_string(sector) + " gives reward kind " +
                          std::to_string(reward.typeId) + " x " + std::to_string(reward.num));
    // Hidden (its spin ended by the hiding), the window credits without a reveal.
    if (!GetNode()->ActiveInHierarchy()) return Credit(reward);
    Engine::Animator* animator = nullptr;
    if (giftShowBackdrop) giftShowBackdrop->SetActive(true);
    if (giftShow) {
        giftShow->SetActive(true);
        LoadSetImage(giftShow, GiftSpriteFolder + std::to_string(reward.typeId));
        if (giftShowNum) giftShowNum->text = "x " + std::to_string(reward.num);
        animator = giftShow->GetComponent<Engine::Animator>();
    }
    if (reward.typeId == CoinReward && coinAnimation) {
        // The burst goes beside the reveal, not under it, so hiding the reveal does not hide the
        // burst too.
        Engine::Node* parent = giftShow ? giftShow->Parent() : GetNode();
        if (Engine::Node* burst = runtime.Instantiate(coinAnimation, parent); burst && giftShow)
            burst->SetLocalPosition(giftShow->LocalPosition());
    }
    if (animator) animator->SetInteger(RevealState, 1);
    // A reveal still showing from before ends with this one's time.
    CancelDelay(revealEnd);
    revealEnd = Delay(RevealSeconds, [this] { EndReveal(); });
    // Paid without waiting for the reveal's end, so closing the window halfway through loses
    // nothing.
    Credit(reward);
}

// Serves both the revealed and the hidden payout. Without a game root the reward is only logged,
// not kept for later.
void DrawWnd::Credit(const DrawReward& reward) {
    if (GameRoot* root = GameRoot::instance()) {
        root->AddProp(reward.typeId, reward.num);
    } else {
        GetRuntime().GetLog().Error("DrawWnd.FinishDraw: no game root to credit the reward to");
    }
}

// Reached from the delay and from OnDisable, so it must also work when no reveal is showing.
// Clearing the id keeps a later CancelDelay off a spent delay.
void DrawWnd::EndReveal() {
    revealEnd = 0;
    if (giftShowBackdrop) giftShowBackdrop->SetActive(false);
    if (!giftShow) return;
    giftShow->SetActive(false);
    if (auto* animator = giftShow->GetComponent<Engine::Animator>()) animator->SetInteger(RevealState, 0);
}

void DrawWnd::OnDisable() {
    // Hiding drops the reveal's delayed end; the reveal ends with the window instead of
    // greeting the next opening. Removed with its node, the reveal goes with it.
    if (!GetNode()->IsLeaving()) EndReveal();
}
