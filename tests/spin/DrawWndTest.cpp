// The spin window: gifts on the holders, the slides, the reveal and the credit.
#include "spin/DrawWnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <utility>
#include <functional>

#include "SpinFixture.h"
#include "engine/Animator.h"
#include "engine/FortuneWheel.h"
#include "engine/FortuneWheelButton.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "presentation/DestroyAfter.h"
#include "spin/DrawGiftPfb.h"

namespace SpinTests {
namespace {

// The last part of this path gives the clones their name, "CoinBurst (Clone)", which Bursts looks
// for.
constexpr const char* BurstTemplate = "Test/CoinBurst";

// Builds a spin window by hand around a fortune wheel and opens it before each test. A test then
// either sets the wheel's rotation and calls FinishDraw itself, which makes the sector certain, or
// lets the wheel spin and reach FinishDraw through its listener.
class DrawWndTest : public SpinScene {
protected:
    DrawWnd* wnd = nullptr;
    Engine::FortuneWheel* wheel = nullptr;
    Engine::Node* window = nullptr;
    Engine::Node* gifts = nullptr;
    Engine::Node* reveal = nullptr;
    Engine::Node* visual = nullptr;

    void SetUp() override {
        SpinScene::SetUp();
        if (HasFatalFailure()) return;
        // Registered before BuildWindow, which loads this template. The bursts remove themselves
        // after a second.
        runtime.RegisterTemplate(BurstTemplate,
                                 [](Engine::Node& burst) { burst.AddComponent<DestroyAfter>()->time = 1; });
        BuildWindow(10, 10);
        // These starting values leave room for every kind of reward; shields, for one, stop at 3
        // and could not rise from there.
        Record()->energy = 5;
        Record()->shield = 0;
        Record()->charge = 1;
    }

    // A second call builds another window and points the fixture's members at it. The earlier
    // window stays in the scene.
    void BuildWindow(int sectors, int holders) {
        runtime.Build([&] {
            window = runtime.CreateNode("DrawWnd");
            wnd = window->AddComponent<DrawWnd>();
            wheel = window->AddComponent<Engine::FortuneWheel>();
            wheel->sectors.resize(static_cast<size_t>(sectors));
            visual = window->CreateChild("Wheel");
            gifts = visual->CreateChild("ReelGiftCtt");
            for (int i = 0; i < holders; ++i)
                gifts->CreateChild("Gift" + std::to_string(i))->AddComponent<DrawGiftPfb>();
            reveal = window->CreateChild("GiftShow");
            reveal->AddComponent<Engine::Image>();
            reveal->AddComponent<Engine::Animator>();
            reveal->SetActive(false);
            visual->SetActive(false);
            wnd->ReelGiftCtt = gifts;
            wnd->DrawWndObject = visual;
            wnd->giftShow = reveal;
            wnd->coinAnimation = runtime.LoadTemplate(BurstTemplate);
            // The listener captures this window's own pointer. Through the member it would call
            // whichever window was built last.
            DrawWnd* self = wnd;
            wheel->onSpinEnded.AddListener("FinishDraw", [self] { self->FinishDraw(); });
            // The window starts hidden, so the OpenWnd call below goes through a real opening.
            window->SetActive(false);
        });
        wnd->OpenWnd();
        Frames(1);
    }

    // Right for ten sectors only, at 360 / 10 = 36 degrees each: sector 6 is a rotation of -216.
    // The wheel with twelve sectors sets its own angle.
    void RestOn(int sector) { wheel->SetRotation(-36.0f * static_cast<float>(sector)); }
    int State() const { return reveal->GetComponent<Engine::Animator>()->GetInteger(DrawWnd::RevealState); }
    Engine::SpritePtr Shown() const { return reveal->GetComponent<Engine::Image>()->sprite; }
    static void ExpectAt(Engine::Vec3 at, Engine::Vec3 expected) {
        EXPECT_NEAR(at.x, expected.x, 1e-3f);
        EXPECT_NEAR(at.y, expected.y, 1e-3f);
        EXPECT_NEAR(at.z, expected.z, 1e-3f);
    }
    // Destroyed nodes are left out, because the walk may still meet them.
    int Bursts() const {
        int found = 0;
        runtime.ForEachNode([&](Engine::Node& n) { found += n.Name() == "CoinBurst (Clone)" && !n.IsDestroyed(); });
        return found;
    }
};

TEST_F(DrawWndTest, ACoinRewardIsCreditedAtOnceWithOneBurstAndRevealedForItsTime) {
    RestOn(6);
    const double coins = Record()->coin;
    wnd->FinishDraw();
    // No frame has run since FinishDraw, so both the record and the coin label must change within
    // the call.
    EXPECT_EQ(Record()->coin, coins + 300);
    EXPECT_EQ(TextOf(txtCoin), std::to_string(static_cast<int>(coins + 300)));
    EXPECT_TRUE(reveal->ActiveSelf());
    EXPECT_EQ(Shown(), runtime.LoadSprite("drawGift/1"));
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(Bursts(), 1);
    // Together with the next run this brackets the reveal: still shown after 1.1 seconds, gone
    // after 1.3.
    Run(1.1f);
    EXPECT_TRUE(reveal->ActiveSelf());
    EXPECT_EQ(State(), 1);
    Run(0.2f);
    EXPECT_FALSE(reveal->ActiveSelf());
    EXPECT_EQ(State(), 0);
    Settle();
    // The record in memory was checked right after the credit; this checks that the credit also
    // reached the stored one.
    EXPECT_EQ(Stored().coin, coins + 300);
}

TEST_F(DrawWndTest, EverySectorCreditsItsOwnRewardAndOnlyCoinsBurst) {
    struct Case {
        int sector;
        const char* sprite;
        // The amount added, unlike the three fields below, which are totals after the credit.
        // Sector 7 lists energy 7, which is the starting 5 plus 2.
        double coins;
        int charge, shield, energy;
    };
    // From energy 5, no shields and one charge; shields stop at 3.
    const Case cases[] = {
        {0, "drawGift/3", 0, 2, 0, 5},   {1, "drawGift/4", 0, 1, 1, 5}, {2, "drawGift/5", 0, 1, 0, 6},
        {3, "drawGift/1", 100, 1, 0, 5}, {4, "drawGift/4", 0, 1, 3, 5}, {5, "drawGift/6", 100, 1, 1, 6},
        {6, "drawGift/1", 300, 1, 0, 5}, {7, "drawGift/5", 0, 1, 0, 7}, {8, "drawGift/3", 0, 2, 0, 5},
        {9, "drawGift/5", 0, 1, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("sector " + std::to_string(c.sector));
        Record()->coin = 1000;
        Record()->charge = 1;
        Record()->shield = 0;
        Record()->energy = 5;
        // Bursts outlive the call that makes them, so each round counts the difference and not the
        // total.
        const int burstsBefore = Bursts();
        RestOn(c.sector);
        wnd->FinishDraw();
        EXPECT_EQ(Record()->coin, 1000 + c.coins);
        EXPECT_EQ(Record()->charge, c.charge);
        EXPECT_EQ(Record()->shield, c.shield);
        EXPECT_EQ(Record()->energy, c.energy);
        EXPECT_EQ(Shown(), runtime.LoadSprite(c.sprite));
        // Sector 5 is the bundle: it pays 100 coins but shows no burst.
        EXPECT_EQ(Bursts() - burstsBefore, c.coins > 0 && c.sector != 5 ? 1 : 0);
        // Long enough for the reveal to end, so the next sector starts with it hidden.
        Run(1.3f);
        EXPECT_FALSE(reveal->ActiveSelf());
    }
}

TEST_F(DrawWndTest, TheBundleShowsItsPictureWithoutABurstAndCreditsCoinsEnergyAndAShield) {
    RestOn(5);
    const double coins = Record()->coin;
    wnd->FinishDraw();
    EXPECT_EQ(Shown(), runtime.LoadSprite("drawGift/6"));
    EXPECT_EQ(Bursts(), 0);
    EXPECT_EQ(Record()->coin, coins + 100);
    EXPECT_EQ(Record()->energy, 6);
    EXPECT_EQ(Record()->shield, 1);
    Settle();
    const PlayerData stored = Stored();
    EXPECT_EQ(stored.energy, 6);
    EXPECT_EQ(stored.shield, 1);
}

TEST_F(DrawWndTest, TheHoldersTakeTheRewardsInSectorOrder) {
    ASSERT_EQ(wnd->drawRewardCfg.size(), 10u);
    auto* bundle = gifts->Child(5)->GetComponent<DrawGiftPfb>();
    EXPECT_EQ(bundle->giftType, 6);
    EXPECT_EQ(bundle->giftNum, 100);
    // The holder also keeps the reward itself, whose ID here equals the sector index.
    EXPECT_EQ(bundle->drawReward.ID, 5);
    auto* coins = gifts->Child(6)->GetComponent<DrawGiftPfb>();
    EXPECT_EQ(coins->giftType, 1);
    EXPECT_EQ(coins->giftNum, 300);
}

TEST_F(DrawWndTest, ASectorWithoutARewardCreditsNothingAndHoldersBeyondTheRewardsStayEmpty) {
    // The capture has to exist before the window is built, because the warning about the empty
    // holder is logged while it is set up or opened.
    Engine::LogCapture log(runtime.GetLog());
    BuildWindow(12, 12);
    EXPECT_TRUE(log.ContainsPart(Engine::LogLevel::Warning, "gift holder 11 has no reward"));
    EXPECT_EQ(gifts->Child(11)->GetComponent<DrawGiftPfb>()->giftType, 0);
    const PlayerData before = *Record();
    // Twelve sectors are 30 degrees each, so this rests on index 11, the last one, which has no
    // reward.
    wheel->SetRotation(-30.0f * 11);
    wnd->FinishDraw();
    EXPECT_TRUE(log.ContainsPart(Engine::LogLevel::Error, "sector 11, which has no reward"));
    // The whole record is compared, so a stray credit to a field not named here would show too.
    EXPECT_EQ(*Record(), before);
    EXPECT_FALSE(reveal->ActiveSelf());
}

TEST_F(DrawWndTest, OpensAndClosesWithItsSlides) {
    // Longer than the opening slide, so the window should have arrived.
    Run(0.4f);
    ExpectAt(window->LocalPosition(), DrawWnd::OpenPosition);
    EXPECT_TRUE(visual->ActiveSelf());
    // Hidden first, so that finding the city active afterwards proves CloseWnd brought it back.
    city->Hide();
    wnd->CloseWnd();
    EXPECT_TRUE(city->GetNode()->ActiveSelf());
    // The wheel disappears at once, while the window node stays active until its slide is over.
    EXPECT_FALSE(visual->ActiveSelf());
    EXPECT_TRUE(window->ActiveSelf());
    Run(0.4f);
    EXPECT_FALSE(window->ActiveSelf());
    ExpectAt(window->LocalPosition(), DrawWnd::ClosedPosition);
}

TEST_F(DrawWndTest, OpeningWhileTheCloseSlideRunsKeepsTheWindowOpen) {
    Run(0.4f);
    wnd->CloseWnd();
    Run(0.1f);
    wnd->OpenWnd();
    // Runs past the moment the interrupted close slide would have ended. If reopening did not
    // cancel it, its end would hide the window here.
    Run(0.6f);
    EXPECT_TRUE(window->ActiveSelf());
    EXPECT_TRUE(visual->ActiveSelf());
    ExpectAt(window->LocalPosition(), DrawWnd::OpenPosition);
}

TEST_F(DrawWndTest, ARevealCutShortByClosingDoesNotGreetTheNextOpening) {
    RestOn(3);
    wnd->FinishDraw();
    wnd->CloseWnd();
    Run(0.4f);
    ASSERT_FALSE(window->ActiveSelf());
    wnd->OpenWnd();
    Frames(1);
    EXPECT_FALSE(reveal->ActiveSelf());
    // The animator state is checked as well as the node, since a leftover 1 would replay the
    // reveal when the node is next shown.
    EXPECT_EQ(State(), 0);
}

TEST_F(DrawWndTest, AFinishedSpinRevealsTheSectorThePointerRestsOn) {
    ASSERT_TRUE(wheel->Spin());
    // Stops just after the spin ends, well inside the time the reveal stays up.
    Run(wheel->spinSeconds + 0.1f, 0.05f);
    ASSERT_TRUE(reveal->ActiveSelf());
    // The result is not fixed in advance, so the expected picture is looked up from the sector the
    // wheel reports.
    const DrawReward& won = wnd->drawRewardCfg[static_cast<size_t>(wheel->DrawnSector())];
    EXPECT_EQ(Shown(), runtime.LoadSprite("drawGift/" + std::to_string(won.typeId)));
}

// Closing the window mid-spin, or its node hidden by other means, still pays the spin once.
TEST_F(DrawWndTest, ASpinCutShortIsCreditedOnce) {
    const std::vector<std::pair<const char*, std::function<void()>>> cuts = {
        {"closed", [this] { wnd->CloseWnd(); }},
        {"hidden", [this] { window->SetActive(false); }},
    };
    for (const auto& [name, cut] : cuts) {
        SCOPED_TRACE(name);
        wnd->OpenWnd();
        Run(0.4f);
        // Reset in each round. With no shields, even a shield reward changes the record and can be
        // seen as paid.
        Record()->coin = 0;
        Record()->charge = 1;
        Record()->energy = 5;
        Record()->shield = 0;
        ASSERT_TRUE(wheel->Spin());
        // One second in, the wheel is still turning when the cut comes.
        Run(1);
        const PlayerData before = *Record();
        cut();
        // Waits a full spin length after the cut, so a credit made only at the regular end of the
        // spin would also have arrived.
        Run(wheel->spinSeconds);
        ASSERT_FALSE(window->ActiveSelf());
        const DrawReward& won = wnd->drawRewardCfg[static_cast<size_t>(wheel->DrawnSector())];
        const PlayerData& after = *Record();
        // The drawn sector varies, so a change in any of the counters counts as payment.
        const bool paid = after.coin != before.coin || after.charge != before.charge || after.energy != before.energy ||
                          after.shield != before.shield || after.star != before.star;
        EXPECT_TRUE(paid) << "reward kind " << won.typeId << " x " << won.num << " was not credited";
        EXPECT_FALSE(reveal->ActiveSelf());
        // A copy is needed because after refers to the live record and would follow a second
        // credit.
        const PlayerData credited = after;
        // Reopening and waiting out another spin length gives a leftover spin the chance to pay
        // again, which must not happen.
        wnd->OpenWnd();
        Run(wheel->spinSeconds);
        EXPECT_EQ(Record()->coin, credited.coin) << "credited twice";
        EXPECT_EQ(Record()->charge, credited.charge) << "credited twice";
    }
}

}  // namespace
}  // namespace SpinTests
