// The spin subsystem as the game builds it: opened from the village, spun through its button,
// paid with energy, and the energy windows.
#include <gtest/gtest.h>

#include <string>

#include "SpinFixture.h"
#include "engine/Button.h"
#include "engine/FortuneWheel.h"
#include "engine/Text.h"
#include "scenes/GameRootWindows.h"
#include "scenes/MainCityScene.h"
#include "scenes/VillageSceneFixture.h"
#include "scenes/WheelWindow.h"
#include "spin/DrawWnd.h"
#include "village/RewardTables.h"

namespace SpinTests {
namespace {

// These tests drive the built scene through its bound buttons and judge it by which nodes show and
// by the player's record. Set-up enters the village and keeps the wheel of the draw window, which
// the tests then open themselves.
class SpinWindowSceneTest : public SceneTesting::VillageScene {
protected:
    Engine::FortuneWheel* wheel = nullptr;

    void SetUp() override {
        // The wheel's windows take the framework's templates (its tips).
        Lumenkit::RegisterFrameworkTemplates(runtime);
        VillageScene::SetUp();
        if (HasFatalFailure()) return;
        EnterVillage();
        wheel = runtime.FindByPath("GameRoot/Canvas/DrawWnd", true)->GetComponent<Engine::FortuneWheel>();
        ASSERT_NE(wheel, nullptr);
    }

    // Clicks the first active, interactable button bound to the operation, as the driver does.
    bool Press(const std::string& operation) {
        for (Engine::Button* b : runtime.FindObjectsOfType<Engine::Button>())
            if (b->onClick.IsBoundTo(operation) && b->CanClick()) return b->Click();
        return false;
    }
    bool Shown(const std::string& path) {
        Engine::Node* node = runtime.FindByPath(path, true);
        // A path without a node and a node hidden by itself or by a parent both count as not
        // shown.
        return node && node->ActiveInHierarchy();
    }
    void Run(float seconds) {
        for (float t = 0; t < seconds; t += 0.05f) {
            // Pending work is finished before each step, so what a frame sees does not depend on
            // real time.
            local->WaitForIdle();
            runtime.Step(0.05f);
        }
    }
    int SpinEvents() const {
        int found = 0;
        for (const auto& event : backend->events) found += event.name == "spin_event";
        return found;
    }
};

TEST_F(SpinWindowSceneTest, AGuestSpinCostsOneEnergyAndCreditsTheSectorItStopsOn) {
    // A new record holds 30 energy; the energy bar has brought it down to the cap.
    ASSERT_EQ(Record()->energy, root->energyCap);
    // This is a copy, taken before anything is opened, so the live record can change while the
    // expected one is worked out from it.
    const PlayerData before = *Record();
    ASSERT_TRUE(Press("OpenDrowWnd"));
    EXPECT_EQ(SpinEvents(), 1);
    EXPECT_TRUE(Shown("GameRoot/Canvas/DrawWnd/Content/Wheel"));
    ASSERT_TRUE(Press(Scenes::SpinOperation));
    EXPECT_TRUE(wheel->IsSpinning());
    EXPECT_FALSE(Press(Scenes::SpinOperation)) << "the spin button is locked while the wheel turns";
    // Half a second is enough for the press animation to end and take the energy, while the wheel
    // is still turning and no reward has come.
    Run(0.5f);
    EXPECT_EQ(Record()->energy, root->energyCap - 1);
    Run(wheel->spinSeconds + 0.5f);
    ASSERT_FALSE(wheel->IsSpinning());
    EXPECT_TRUE(Shown("GameRoot/Canvas/DrawWnd/Content/GiftShow"));

    // The reward table is indexed by sector, so its order has to match the sectors on the wheel.
    const DrawReward won = MakeDrawRewards()[static_cast<size_t>(wheel->DrawnSector())];
    PlayerData expected = before;
    // The cost comes off before the prize is added and capped. With a cap of 10 and a prize of 3
    // energy, 10 goes to 9 and then back to 10; the other order would end at 9.
    expected.energy -= 1;
    switch (won.typeId) {
        case 1:
            expected.coin += won.num;
            break;
        case 3:
            expected.charge += won.num;
            break;
        case 4:
            expected.shield = std::min(expected.shield + won.num, root->shieldCap);
            break;
        case 5:
            expected.energy = std::min(expected.energy + won.num, root->energyCap);
            break;
        // This kind pays coins and also one energy and one shield, both held to their caps.
        case 6:
            expected.coin += won.num;
            expected.energy = std::min(expected.energy + 1, root->energyCap);
            expected.shield = std::min(expected.shield + 1, root->shieldCap);
            break;
        // A new kind in the table needs its own branch here, or a draw that lands on it fails the
        // test.
        default:
            FAIL() << "no wheel reward is of kind " << won.typeId;
    }
    Settle();
    const PlayerData stored = Stored();
    EXPECT_EQ(stored.energy, expected.energy);
    EXPECT_EQ(stored.coin, expected.coin);
    EXPECT_EQ(stored.charge, expected.charge);
    EXPECT_EQ(stored.shield, expected.shield);
    EXPECT_TRUE(Press(Scenes::SpinOperation)) << "at rest the button takes presses again";
}

TEST_F(SpinWindowSceneTest, WithoutEnergyTheLowEnergyPanelShowsAndNothingSpinsOrIsSpent) {
    Record()->energy = 0;
    // The empty energy is written out and settled before the window opens, so the stored record
    // agrees with the one in memory.
    FirebaseController::instance().UpdateFirebaseData();
    Settle();
    ASSERT_TRUE(Press("OpenDrowWnd"));
    // The click's return value is left aside: what counts is that the wheel stays still and the
    // panel appears.
    Press(Scenes::SpinOperation);
    EXPECT_FALSE(wheel->IsSpinning());
    EXPECT_TRUE(Shown("GameRoot/Canvas/LowEnergy/Panel"));
    // A cost is taken after the press animation, so time must pass before an unchanged 0 proves
    // that nothing was spent.
    Run(1);
    EXPECT_EQ(Record()->energy, 0);
    EXPECT_FALSE(Shown("GameRoot/Canvas/DrawWnd/Content/GiftShow"));
    ASSERT_TRUE(Press("GetEnergy"));
    EXPECT_FALSE(Shown("GameRoot/Canvas/LowEnergy/Panel"));
    EXPECT_TRUE(Shown("GameRoot/Canvas/AddEnergyWnd"));
}

TEST_F(SpinWindowSceneTest, TheVillageOpensTheEnergyWindowAndItsCloseControlHidesIt) {
    ASSERT_TRUE(Press("OpenAddEnergyWnd"));
    EXPECT_TRUE(Shown("GameRoot/Canvas/AddEnergyWnd"));
    ASSERT_TRUE(Press("btnClose"));
    EXPECT_FALSE(Shown("GameRoot/Canvas/AddEnergyWnd"));
}

TEST_F(SpinWindowSceneTest, TheCloseControlSlidesTheWindowAwayAndShowsTheVillage) {
    ASSERT_TRUE(Press("OpenDrowWnd"));
    Run(0.5f);
    ASSERT_TRUE(Press("HideDrowWndAttack"));
    // The wheel disappears at once, but the window's own node is hidden after its slide, hence the
    // second wait before it is checked.
    EXPECT_FALSE(Shown("GameRoot/Canvas/DrawWnd/Content/Wheel"));
    Run(0.5f);
    EXPECT_FALSE(Shown("GameRoot/Canvas/DrawWnd"));
    EXPECT_TRUE(Shown("GameRoot/Canvas/MainCity"));
}

TEST_F(SpinWindowSceneTest, TheClockUnderTheEnergyCounterAndTheBar) {
    const std::string box = "GameRoot/Canvas/MainCity/TopBar/TxtEnergyNumBox/";
    Engine::Node* clock = runtime.FindByPath(box + "EnergyClockBack/EnergyClock");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->GetComponent<Engine::Text>()->text, "Full");
    // At the cap the clock is held at a whole interval, so spending starts it from 600 s. A tenth
    // of a second later it stands just under that and reads 9:59.
    root->AddEnergy(-2);
    Run(0.1f);
    EXPECT_EQ(clock->GetComponent<Engine::Text>()->text, "9:59");
}

}  // namespace
}  // namespace SpinTests
