/*
 * Plays the village scene as a user would: tests edit the cached player record, enter the village,
 * click buttons or press keys, and then read node paths, texts and positions back from the
 * runtime. Edits that the scene should show come before EnterVillage. Node names and paths are
 * part of what is checked, so renaming a node in a scene builder breaks lookups here. Two tests
 * work on geometry instead, projecting models through the main camera to compare screen heights
 * and limits.
 */
#include "scenes/MainCityScene.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "engine/Button.h"
#include "engine/Camera.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/Model.h"
#include "engine/Prefs.h"
#include "engine/Text.h"
#include "scenes/GameRootWindows.h"
#include "scenes/VillageLooks.h"
#include "scenes/VillageSceneFixture.h"
#include "scenes/WorldAnchor.h"
#include "village/BulidingPfb.h"
#include "village/DamageUIController.h"
#include "village/GameRoot.h"
#include "village/ResSvc.h"
#include "village/ShopPfb.h"
#include "village/ShopWnd.h"

namespace {

// Adds lookups by path and by bound operation to the village fixture. Passing true to FindByPath
// also finds inactive nodes; without it a hidden node counts as missing.
class MainCitySceneTest : public SceneTesting::VillageScene {
protected:
    // Refers to building p of the first area in the cached record, so writing through it edits the
    // record in place. It dereferences the record and both lists unchecked and needs a signed-in
    // player.
    Building& Slot(int p) { return (*(*Record()->areas)[0].buildings)[p]; }
    std::string Text(const std::string& path) {
        Engine::Node* node = runtime.FindByPath(path);
        // Returns a marker instead of failing, so a wrong path or a node without a text shows up
        // as "<missing>" in the comparison.
        return node && node->GetComponent<Engine::Text>() ? node->GetComponent<Engine::Text>()->text : "<missing>";
    }
    // Press and release each get a frame of their own, so that the scene's update runs once with
    // the key down and once after it is up.
    void PressKey(Engine::KeyCode key) {
        runtime.GetInput().PressKey(key);
        runtime.Step(0.02f);
        runtime.GetInput().ReleaseKey(key);
        runtime.Step(0.02f);
    }
    // False for a missing node as well as for one that is hidden itself or through a parent.
    bool Shown(const std::string& path) {
        Engine::Node* node = runtime.FindByPath(path, true);
        return node && node->ActiveInHierarchy();
    }
    // Picks the first button bound to the operation that can be clicked right now, so buttons in
    // closed windows don't get in the way. The result is null when there is none.
    Engine::Button* ButtonFor(const std::string& operation) {
        Engine::Button* match = nullptr;
        for (Engine::Button* b : runtime.FindObjectsOfType<Engine::Button>())
            if (!match && b->onClick.IsBoundTo(operation) && b->CanClick()) match = b;
        return match;
    }
};

TEST_F(MainCitySceneTest, SignedInPlayerSeesTheirSixBuildingsAndFourCounters) {
    // Covers all five levels, with level 2 twice for the sixth slot.
    const int levels[] = {1, 2, 3, 4, 5, 2};
    for (int p = 0; p < 6; ++p) Slot(p).level = levels[p];
    Record()->coin = 3210;
    Record()->energy = 10;  // at the cap: no regrowth changes it while the test runs
    Record()->shield = 2;
    Record()->charge = 4;
    FirebaseController::instance().UpdateFirebaseData();
    Settle();

    EnterVillage();
    EXPECT_EQ(runtime.ActiveSceneName(), "MainCity");
    Engine::Node* slots = runtime.FindByPath("Empty/BuildingRoot");
    ASSERT_NE(slots, nullptr);
    ASSERT_EQ(slots->ChildCount(), 6);
    for (int p = 0; p < 6; ++p) {
        auto* pfb = slots->Child(p)->GetComponent<BulidingPfb>();
        ASSERT_NE(pfb, nullptr);
        EXPECT_EQ(pfb->buildLevel, levels[p]);
        // Looks count from 0 and levels from 1: a building at level 3 shows pfbArr[2] and hides
        // the others.
        for (size_t look = 0; look < pfb->pfbArr.size(); ++look)
            EXPECT_EQ(pfb->pfbArr[look]->ActiveSelf(), static_cast<int>(look) == levels[p] - 1) << p << "/" << look;
        // Higher levels are built from more parts.
        if (p == 4) {
            // Slot 4 is at level 5, so its first look is hidden; passing true counts the models of
            // that look all the same.
            EXPECT_GT(pfb->pfbArr[4]->GetComponentsInChildren<Engine::Model>().size(),
                      pfb->pfbArr[0]->GetComponentsInChildren<Engine::Model>(true).size());
        }
    }
    const std::string bar = "GameRoot/Canvas/MainCity/TopBar/";
    EXPECT_EQ(Text(bar + "TxtCoinNumBox/TxtCoinNum"), "3210");
    EXPECT_EQ(Text(bar + "TxtEnergyNumBox/TxtEnergyNum"), "10");
    EXPECT_EQ(Text(bar + "TxtShieldNumBox/TxtShieldNum"), "2");
    EXPECT_EQ(Text(bar + "TxtChargeNumBox/TxtChargeNum"), "4");
}

TEST_F(MainCitySceneTest, ShopOpensFromTheVillageAndUpgradesWithItsEffect) {
    EnterVillage();
    Engine::Button* opener = ButtonFor("OpenShopWnd");
    ASSERT_NE(opener, nullptr);
    opener->Click();
    Engine::Node* shop = runtime.FindByPath("GameRoot/Canvas/ShopWnd/Board/ShopCtt");
    ASSERT_NE(shop, nullptr);
    ASSERT_EQ(shop->ChildCount(), 6);
    // Each entry's name starts with the digit of its slot, as in 0Farm, which ties the order in
    // the shop to the order of the buildings.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(shop->Child(i)->Name()[0], '0' + i);
    EXPECT_EQ(Text("GameRoot/Canvas/ShopWnd/Board/ShopCtt/0Farm/Cost"), "400coins");

    shop->Child(0)->FindChild(ShopPfb::AddLevelButtonName)->GetComponent<Engine::Button>()->Click();
    EXPECT_EQ(Slot(0).level, 2);
    // 1600 is what is left after the 400 on the label, so the player came in with 2000.
    EXPECT_EQ(Record()->coin, 1600);
    EXPECT_TRUE(runtime.FindByPath("GameRoot/Canvas/ShopWnd")) << "the shop stays open for the next upgrade";
    EXPECT_EQ(Text("GameRoot/Canvas/ShopWnd/Board/ShopCtt/0Farm/Level"), "Level 2");
    EXPECT_NE(Text("GameRoot/Canvas/ShopWnd/Board/ShopCtt/0Farm/Cost"), "400coins");
    // Found without asking for inactive nodes, so the new look is showing and not merely present.
    EXPECT_TRUE(runtime.FindByPath("Empty/BuildingRoot/Slot0/Level2"));
    // On the scene's canvas, which is drawn under the game root's windows and tips.
    EXPECT_TRUE(runtime.FindByPath("Canvas/HammerEff (Clone)"));
    // 30 steps of 0.1 s make the 3 s after which the hammer is gone. The lookup below includes
    // inactive nodes, so it must be removed and not just hidden.
    for (int i = 0; i < 30; ++i) runtime.Step(0.1f);
    EXPECT_FALSE(runtime.FindByPath("Canvas/HammerEff (Clone)", true)) << "the hammer leaves after 3 s";
}

TEST_F(MainCitySceneTest, DamagedBuildingShowsItsLookAndRepairMark) {
    Slot(3).level = 3;
    Slot(3).brokenness = 1;
    EnterVillage();
    EXPECT_TRUE(runtime.FindByPath("DamageGroups/Damage3/BrokenLevel3"));
    // Only the damaged look of the current level may show; the lookup passes over hidden ones.
    EXPECT_FALSE(runtime.FindByPath("DamageGroups/Damage3/BrokenLevel2"));
    Engine::Node* mark = runtime.FindByPath("Canvas/RepairMarks/Fix3");
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->GetComponent<Engine::Button>()->onClick.IsBoundTo("FixBuilding"));
    EXPECT_FALSE(runtime.FindByPath("Canvas/RepairMarks/Fix2"));
}

// On screen, a two-floor house (level 3) reaches no higher than the awnings and roof of the
// house behind it at that level: no roof hides the neighbour's shop front or roof.
TEST_F(MainCitySceneTest, ALevelThreeHouseStaysUnderTheRoofBehindIt) {
    EnterVillage();
    const Engine::Camera* camera = runtime.MainCamera();
    ASSERT_NE(camera, nullptr);
    Engine::Node* slots = runtime.FindByPath("Empty/BuildingRoot");
    ASSERT_NE(slots, nullptr);
    // Index 2 is the look of level 3. It is measured whatever level the slot is at, so the models
    // below are collected with inactive ones included.
    const auto levelThree = [&](int p) { return slots->Child(p)->GetComponent<BulidingPfb>()->pfbArr[2]; };
    const auto screenY = [&](Engine::Vec3 world) { return camera->WorldToScreenPoint(world).y; };
    // The house behind slot p is slot p + 2, so six slots give the four pairs 0-2, 1-3, 2-4 and
    // 3-5.
    for (int front = 0; front + 2 < slots->ChildCount(); ++front) {
        // Starts far below any screen height so that the first model replaces it; the roof below
        // starts far above for the same reason.
        float top = -1e9f;
        for (Engine::Model* model : levelThree(front)->GetComponentsInChildren<Engine::Model>(true)) {
            if (model->GetNode()->Name().starts_with("Smoke")) continue;  // see-through, drifting
            // Screen y grows upwards, so the top of a model is its centre raised by half its
            // height, and the highest of them counts.
            top = std::max(top, screenY(model->GetNode()->Position() + Engine::Vec3{0, model->size.y / 2, 0}));
        }
        float roof = 1e9f;
        for (Engine::Model* model : levelThree(front + 2)->GetComponentsInChildren<Engine::Model>(true)) {
            const std::string& name = model->GetNode()->Name();
            // The lowest of these parts sets the limit, since the house in front must hide none of
            // them. The match is by name prefix, so renamed parts drop out of the measurement.
            if (name.starts_with("RoofSlab") || name.starts_with("Roof1") || name.starts_with("Awning"))
                roof = std::min(roof, screenY(model->GetNode()->Position()));
        }
        // Without this check a house with no matching part would leave the limit at 1e9 and the
        // comparison below would pass for nothing.
        ASSERT_LT(roof, 1e9f) << "slot " << front + 2 << " has no roof";
        EXPECT_LT(top, roof) << "slot " << front << " reaches over the roof of slot " << front + 2;
    }
}

TEST_F(MainCitySceneTest, EveryLookAndMarkLiesBetweenTheCountersAndTheButtons) {
    EnterVillage();
    const Engine::Camera* camera = runtime.MainCamera();
    ASSERT_NE(camera, nullptr);
    // Screen pixels from the bottom: the opener buttons end at 190, the counters begin at 1780.
    auto expectInBand = [&](Engine::Vec3 world, const std::string& what) {
        const Engine::Vec3 screen = camera->WorldToScreenPoint(world);
        // A point behind the camera can still project to x and y within the limits, so its depth
        // has to be positive as well.
        EXPECT_GT(screen.z, 0) << what;
        EXPECT_GE(screen.x, 0) << what;
        EXPECT_LE(screen.x, 1080) << what;
        EXPECT_GE(screen.y, 190) << what;
        EXPECT_LE(screen.y, 1780) << what;
    };
    Engine::Node* slots = runtime.FindByPath("Empty/BuildingRoot");
    ASSERT_NE(slots, nullptr);
    for (int p = 0; p < slots->ChildCount(); ++p) {
        auto* pfb = slots->Child(p)->GetComponent<BulidingPfb>();
        ASSERT_NE(pfb, nullptr);
        // Goes through every look, shown or not, because any of them can appear as the building is
        // upgraded. Just the centre of each model is tested, not its full extent.
        for (size_t look = 0; look < pfb->pfbArr.size(); ++look)
            for (Engine::Model* model : pfb->pfbArr[look]->GetComponentsInChildren<Engine::Model>(true))
                expectInBand(model->GetNode()->Position(), "slot " + std::to_string(p) + " level " +
                                                               std::to_string(look + 1) + " " +
                                                               model->GetNode()->Name());
        expectInBand(Scenes::FixPosition(p), "fix point " + std::to_string(p));
        // Undamaged slots hide their mark, so the lookup has to include inactive nodes.
        Engine::Node* mark = runtime.FindByPath("Canvas/RepairMarks/Fix" + std::to_string(p), true);
        ASSERT_NE(mark, nullptr);
        expectInBand(mark->GetComponent<Scenes::WorldAnchor>()->worldPoint, "repair mark " + std::to_string(p));
    }
}

TEST_F(MainCitySceneTest, WindowsAndTipsLieOverTheRepairMarksAndTheHammer) {
    // The damage makes a repair mark visible, so the order is checked while there is something for
    // a window to cover.
    Slot(3).level = 3;
    Slot(3).brokenness = 1;
    EnterVillage();
    // Drawing and pointer hits both follow tree order: later roots lie on top.
    int marks = -1, windows = -1;
    // The root index is the drawing order. Both indexes start at -1, so a missing root fails the
    // assertions below instead of passing as order.
    for (int i = 0; i < runtime.RootCount(); ++i) {
        if (runtime.RootAt(i)->Name() == "Canvas") marks = i;
        if (runtime.RootAt(i)->Name() == "GameRoot") windows = i;
    }
    ASSERT_GE(marks, 0);
    ASSERT_GE(windows, 0);
    EXPECT_LT(marks, windows);
    EXPECT_TRUE(Shown("Canvas/RepairMarks/Fix3"));
}

TEST_F(MainCitySceneTest, EscapeOrAPressBesideTheCardClosesTheTopWindowOnly) {
    EnterVillage();
    ButtonFor("OpenShopWnd")->Click();
    ASSERT_TRUE(Shown("GameRoot/Canvas/ShopWnd"));
    PressKey(Engine::KeyCode::Escape);
    EXPECT_FALSE(Shown("GameRoot/Canvas/ShopWnd"));

    ButtonFor("OpenPlayerInfoWnd")->Click();
    ASSERT_TRUE(Shown("GameRoot/Canvas/PlayerInfoWnd"));
    // ButtonFor returns the first clickable match, so this shows that the press lands on the
    // profile's backdrop and not on that of another window.
    EXPECT_EQ(ButtonFor("CloseOnBackdrop"),
              runtime.FindByPath("GameRoot/Canvas/PlayerInfoWnd/Backdrop")->GetComponent<Engine::Button>());
    ButtonFor("CloseOnBackdrop")->Click();
    EXPECT_FALSE(Shown("GameRoot/Canvas/PlayerInfoWnd"));

    // A guest's sign-out question over the profile: Escape answers the question first.
    runtime.GetPrefs().SetString("guest_email", "guest0123456789@guests.test");
    // The guest_email entry is what makes signing out ask first; the test below signs out without
    // it and gets no question.
    ButtonFor("OpenPlayerInfoWnd")->Click();
    ButtonFor("BtnSignOut")->Click();
    ASSERT_TRUE(Shown("GameRoot/Canvas/PlayerInfoWnd/SignOutConfirm"));
    PressKey(Engine::KeyCode::Escape);
    EXPECT_FALSE(Shown("GameRoot/Canvas/PlayerInfoWnd/SignOutConfirm"));
    EXPECT_TRUE(Shown("GameRoot/Canvas/PlayerInfoWnd"));
    EXPECT_TRUE(runtime.GetPrefs().HasKey("guest_email")) << "the guest is still signed in";
    // Each Escape closes one layer: the first took the question, this one takes the window.
    PressKey(Engine::KeyCode::Escape);
    EXPECT_FALSE(Shown("GameRoot/Canvas/PlayerInfoWnd"));
}

TEST_F(MainCitySceneTest, SignOutLeavesNoWindowOrTextOfThePlayerAndTheShopWholeForTheNext) {
    // At level 5 every shop entry reads Max and has nothing to sell, the state that must not carry
    // over to the next player.
    for (int p = 0; p < 6; ++p) Slot(p).level = 5;
    FirebaseController::instance().UpdateFirebaseData();
    Settle();
    EnterVillage();
    ButtonFor("OpenShopWnd")->Click();
    EXPECT_EQ(Text("GameRoot/Canvas/ShopWnd/Board/ShopCtt/0Farm/Cost"), "Max");
    runtime.FindByPath("GameRoot/Canvas/ShopWnd")->GetComponent<ShopWnd>()->Hide();
    ButtonFor("OpenPlayerInfoWnd")->Click();
    ASSERT_EQ(Text("GameRoot/Canvas/PlayerInfoWnd/Board/TxtId"), playerId);
    // An empty scene under this name builds nothing, so the nodes checked below are the ones that
    // were there before signing out.
    runtime.RegisterScene("LoadScene", [](Engine::Runtime&) {});

    ButtonFor("BtnSignOut")->Click();  // not a guest: no question
    Engine::Node* canvas = runtime.FindByPath("GameRoot/Canvas");
    for (int i = 0; i < canvas->ChildCount(); ++i) {
        if (canvas->Child(i)->Name() == "TipsCtt") continue;
        // The watchers keep working for the next player: the way home after a raid, the reminders.
        const bool watcher = canvas->Child(i)->Name() == "AttackRedirectionWatcher" ||
                             canvas->Child(i)->Name() == "MealReminders" || canvas->Child(i)->Name() == "DebugReviewer";
        // Checks both ways: each watcher must still be active and every other child of the canvas
        // except the tips must be off.
        EXPECT_EQ(canvas->Child(i)->ActiveSelf(), watcher) << canvas->Child(i)->Name();
    }
    EXPECT_TRUE(Shown("GameRoot/Canvas/AttackRedirectionWatcher"));
    for (const char* text : {"TxtName", "TxtId", "TxtCoinNum"}) {
        // The window is closed by now, so its texts are only found with inactive nodes included.
        // Hiding them isn't enough; they must be emptied.
        Engine::Node* node = runtime.FindByPath(std::string("GameRoot/Canvas/PlayerInfoWnd/Board/") + text, true);
        ASSERT_TRUE(node) << text;
        EXPECT_EQ(node->GetComponent<Engine::Text>()->text, "") << text;
    }

    // The next player (the same account here, signed in again: signing out emptied the cache)
    // starts at level 1 everywhere and can buy every upgrade.
    EXPECT_FALSE(Record()) << "the signed-out player's record stayed cached";
    FirebaseUtils::SignIn("ann@example.com", TestSupport::password);
    // The record arrives asynchronously, so this settles on the loading state before the record is
    // used.
    Settle([] { return DataInterface::instance()->isLoading(); });
    ASSERT_TRUE(Record());
    for (int p = 0; p < 6; ++p) Slot(p).level = 1;
    root->hasInitialized = true;
    ASSERT_TRUE(runtime.LoadScene(Scenes::MainCitySceneName));
    Settle();
    ButtonFor("OpenShopWnd")->Click();
    Engine::Node* entries = runtime.FindByPath("GameRoot/Canvas/ShopWnd/Board/ShopCtt");
    for (int i = 0; i < entries->ChildCount(); ++i) {
        auto* upgrade = entries->Child(i)->FindChild(ShopPfb::AddLevelButtonName)->GetComponent<Engine::Button>();
        // These entries were at Max before the sign-out, so each upgrade button has to work again
        // for the new levels.
        EXPECT_TRUE(upgrade->CanClick()) << entries->Child(i)->Name();
    }
}

}  // namespace
