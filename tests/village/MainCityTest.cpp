/*
 * Drives the main village screen through a scene built by the shared fixture and checks what a
 * player would see. The tests write levels and counters into the cached player record, call
 * InitMainCity and read back the building looks and counter texts. Later record changes come in
 * through the data listener, and frames are stepped by hand so that the screen can follow them.
 * Other tests cover a failing activity write, spin events, the refresh of single slots, the hammer
 * effect's lifetime and the overlay shown before a visit.
 */
#include "village/MainCity.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "GameRootFixture.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "presentation/swordShineFX.h"
#include "village/HammerEff.h"

namespace {

using VillageTesting::GameRootScene;

class MainCityTest : public GameRootScene {
protected:
    // Writes straight into the first area of the cached record and redraws nothing, which lets a
    // test make the record and the screen differ on purpose. The list must not be longer than the
    // area's buildings, since the index is not checked.
    void SetLevels(const std::vector<int>& levels) {
        auto& buildings = *(*Record()->areas)[0].buildings;
        for (size_t p = 0; p < levels.size(); ++p) buildings[p].level = levels[p];
    }
};

TEST_F(MainCityTest, InitMainCityShowsTheRecordsLooksAndCounters) {
    BuildVillage();
    SetLevels({1, 2, 3, 1, 1, 2});
    Record()->coin = 1234.5;
    Record()->charge = 2;
    Record()->shield = 3;
    Record()->energy = 7;
    city->InitMainCity(*Record());

    const int expected[] = {1, 2, 3, 1, 1, 2};
    for (int p = 0; p < 6; ++p) EXPECT_EQ(LookShown(p), expected[p]) << "slot " << p;
    EXPECT_EQ(TextOf(txtCoin), "1234.5");
    EXPECT_EQ(TextOf(txtCharge), "2");
    EXPECT_EQ(TextOf(txtShield), "3");
    EXPECT_EQ(TextOf(txtEnergy), "7");
    EXPECT_TRUE(city->GetNode()->ActiveSelf());
    EXPECT_EQ(city->buildingMgr.Get(), mgr);
    EXPECT_EQ(slots->Child(4)->GetComponent<BulidingPfb>()->posId, 4);
    // Each slot took its configuration rows (five levels per slot in the packaged file).
    EXPECT_EQ(slots->Child(2)->GetComponent<BulidingPfb>()->bdCfg.size(), 5u);
}

// A friend's raid arrives as a new cached record: the counters show it on the next frame,
// with no action of the player's; a friend's village on screen leaves them be.
TEST_F(MainCityTest, TheCountersFollowTheCachedRecordWhoeverChangesIt) {
    BuildVillage();
    root->hasInitialized = true;
    city->InitMainCity(*Record());
    runtime.Step(0.02f);
    // A copy, so the edits below reach the cached record only when the listener delivers them.
    PlayerData raided = *Record();
    raided.coin = 1850;
    raided.shield = 0;
    Data().PlayerDataListener(playerId, ToJson(raided));
    runtime.Step(0.02f);
    EXPECT_EQ(TextOf(txtCoin), "1850");
    EXPECT_EQ(TextOf(txtShield), "0");

    // In friend mode the new 1700 is delivered but the text stays at 1850. Once the flag is
    // cleared, the next frame shows 1700, so an update that arrived during the visit is delayed
    // and not lost.
    root->IsInFriendMode = true;
    raided.coin = 1700;
    Data().PlayerDataListener(playerId, ToJson(raided));
    runtime.Step(0.02f);
    EXPECT_EQ(TextOf(txtCoin), "1850");
    root->IsInFriendMode = false;
    runtime.Step(0.02f);
    EXPECT_EQ(TextOf(txtCoin), "1700");
}

TEST_F(MainCityTest, AFailingActivityMarkIsLoggedAndTheVillageIsStillBuilt) {
    BuildVillage();
    SetLevels({1, 2, 3, 1, 1, 2});
    struct Case {
        const char* name;
        std::function<void()> fail;
    };
    const Case cases[] = {
        {"standard exception", [] { throw std::runtime_error("activity store is full"); }},
        {"other thrown value", [] { throw 42; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend->beforeSet = [&](const std::string& path) {
            // rfind with position 0 tests for a prefix, so only writes below "Activities/" fail
            // and other writes go on as usual.
            if (path.rfind("Activities/", 0) == 0) c.fail();
        };
        // Hidden first, so that the active check below proves this call showed the village and not
        // the previous round.
        city->Hide();
        Engine::LogCapture log(runtime.GetLog());
        EXPECT_NO_THROW(city->InitMainCity(*Record()));
        EXPECT_TRUE(city->GetNode()->ActiveSelf());
        EXPECT_EQ(LookShown(2), 3);
        EXPECT_EQ(TextOf(txtCoin), "2000");
        EXPECT_TRUE(log.ContainsPart(Engine::LogLevel::Error, "MainCity.InitMainCity"));
    }
    // The hook holds a reference to the loop's case, which is gone by now, so it must not be left
    // for a later write to call.
    backend->beforeSet = nullptr;
}

TEST_F(MainCityTest, EachSpinOpeningLogsOneSpinEventForThePlayer) {
    BuildVillage();
    city->InitMainCity(*Record());
    // Drops whatever the set-up logged, so the count below covers the two openings alone.
    backend->events.clear();
    city->OpenDrowWnd();
    city->OpenDrowWnd();
    const std::vector<TestSupport::LoggedEvent> spins = backend->EventsNamed("spin_event");
    ASSERT_EQ(spins.size(), 2u);
    for (const TestSupport::LoggedEvent& spin : spins) {
        const auto value = [&](const std::string& key) {
            for (const auto& [k, v] : spin.params)
                if (k == key) return v;
            // A visible marker turns an absent parameter into a readable mismatch in the checks
            // below.
            return Cloud::EventValue(std::string("<missing>"));
        };
        EXPECT_EQ(value("playerId"), Cloud::EventValue(playerId));
        EXPECT_EQ(value("email"), Cloud::EventValue(std::string("ann@example.com")));
    }
}

TEST_F(MainCityTest, SlotRefreshOutsideTheRootChangesNothing) {
    BuildVillage();
    SetLevels({2, 2, 2, 2, 2, 2});
    city->InitMainCity(*Record());
    SetLevels({3, 3, 3, 3, 3, 3});
    // The slots run from 0 to 5, so 6 is just past the end. The record already says 3 everywhere,
    // and any slot redrawn by mistake would show 3 instead of 2.
    mgr->RefreshBuildingByIdx(0, 6);
    for (int p = 0; p < 6; ++p) EXPECT_EQ(LookShown(p), 2);
    // A valid slot is redrawn alone: slot 5 now shows the record's 3 while its neighbour still
    // shows the old 2.
    city->AddBuildingLvl(0, 5);
    EXPECT_EQ(LookShown(5), 3);
    EXPECT_EQ(LookShown(4), 2);
}

TEST_F(MainCityTest, HammerLandsAtTheCanvasCentreAndLeavesAfterThreeSeconds) {
    runtime.RegisterTemplate("HammerEff", [](Engine::Node& node) {
        node.AddRect();
        node.AddComponent<HammerEff>();
        node.SetActive(false);
    });
    Engine::Node* canvas = runtime.CreateNode("Canvas");
    canvas->AddRect().Stretch();

    // The given point is turned into an offset from the canvas centre: (540, 960) becomes (0, 0),
    // and (600, 1000) below becomes (60, 40).
    Engine::Node* hammer = city->GetHammerEff({540, 960, 0});
    ASSERT_NE(hammer, nullptr);
    EXPECT_EQ(hammer->Parent(), canvas);
    EXPECT_EQ(hammer->LocalPosition(), (Engine::Vec3{0, 0, 0}));
    EXPECT_TRUE(hammer->ActiveInHierarchy());
    EXPECT_EQ(city->GetHammerEff({600, 1000, 0})->LocalPosition(), (Engine::Vec3{60, 40, 0}));

    Engine::NodeRef ref = hammer->Ref();
    // 29 steps of 0.1 make 2.9 seconds, just short of the limit. The extra 0.11 brings the total
    // to 3.01, with a margin for float rounding. The reference turns false once the node is
    // destroyed, so it can be tested after the hammer has gone.
    for (int i = 0; i < 29; ++i) runtime.Step(0.1f);
    EXPECT_TRUE(ref) << "gone before 3 s";
    runtime.Step(0.11f);
    EXPECT_FALSE(ref);
}

TEST_F(MainCityTest, HiddenHammerIsNotRemovedByTheDroppedDelay) {
    runtime.RegisterTemplate("HammerEff", [](Engine::Node& node) { node.AddComponent<HammerEff>(); });
    Engine::Node* hammer = city->GetHammerEff({0, 0, 0});
    ASSERT_NE(hammer, nullptr);
    runtime.Step(1);
    // Hiding after one second drops the running wait, so the five seconds that follow remove
    // nothing. Showing the hammer again starts a full new wait: it is still there after 2.9
    // seconds and gone after 3.1.
    hammer->SetActive(false);
    runtime.Step(5);
    Engine::NodeRef ref = hammer->Ref();
    EXPECT_TRUE(ref);
    hammer->SetActive(true);
    runtime.Step(2.9f);
    EXPECT_TRUE(ref);
    runtime.Step(0.2f);
    EXPECT_FALSE(ref);
}

TEST_F(MainCityTest, TransitionOverlayIsHiddenByInitAndShownForAVisit) {
    BuildVillage();
    Engine::Node* overlay = city->GetNode()->CreateChild("changeToFriend");
    Engine::Node* sword = overlay->CreateChild("sword");
    auto* fx = sword->AddComponent<swordShineFX>();
    city->changeToFriend = overlay;
    city->InitMainCity(*Record());
    EXPECT_FALSE(overlay->ActiveSelf());

    int calls = 0;
    city->OpenChangeToFriend([&] { ++calls; });
    EXPECT_TRUE(overlay->ActiveSelf());
    EXPECT_TRUE(fx->callBack);
    // At most 200 steps of 0.05, ten seconds of game time, so a callback that never comes fails
    // the check below instead of hanging the test.
    for (int i = 0; i < 200 && calls == 0; ++i) runtime.Step(0.05f);
    EXPECT_EQ(calls, 1);
}

}  // namespace
