/*
 * Checks how damage to village buildings is displayed, priced and repaired. The fixture adds two
 * parallel sets of nodes to the shared village scene, each with one child per building slot:
 * damaged looks under DamageController and marks under DamageUIController. Tests write level and
 * brokenness straight into the record and run a frame, in which both components read it and switch
 * their nodes; the spin window test also calls them directly with explicit flags. Prices and the
 * hammer effect are tested through DamageUIController alone.
 */
#include "village/DamageController.h"

#include <gtest/gtest.h>

#include <string>

#include "GameRootFixture.h"
#include "engine/Camera.h"
#include "engine/Node.h"
#include "village/DamageUIController.h"
#include "village/HammerEff.h"

namespace {

using VillageTesting::GameRootScene;

class DamageTest : public GameRootScene {
protected:
    DamageController* looks = nullptr;

    void SetUp() override {
        GameRootScene::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function; without this check the code
        // below would go on with null members.
        if (HasFatalFailure()) return;
        BuildVillage();
        runtime.Build([&] {
            Engine::Node* groups = runtime.CreateNode("DamageGroups");
            looks = groups->AddComponent<DamageController>();
            for (int i = 0; i < 6; ++i) {
                // Child order matters: Look takes child 0 for the level 2 look and child 1 for
                // level 3, and the group's index is the building slot.
                Engine::Node* group = groups->CreateChild("group" + std::to_string(i));
                // Hidden, as the scene builds them.
                group->CreateChild("level2")->SetActive(false);
                group->CreateChild("level3")->SetActive(false);
            }
            for (int i = 0; i < 6; ++i) damage->GetNode()->CreateChild("mark" + std::to_string(i))->SetActive(false);
        });
        // Looks and marks stay hidden while this is false, so the other tests need it set.
        root->hasInitialized = true;
    }

    // Returns the live record's building in area 0, so a write is seen by the next frame. That
    // area and its buildings must be present, as nothing is checked here.
    Building& Slot(int i) { return (*(*Record()->areas)[0].buildings)[i]; }
    bool Look(int building, int child) const { return looks->GetNode()->Child(building)->Child(child)->ActiveSelf(); }
    bool Mark(int building) const { return damage->GetNode()->Child(building)->ActiveSelf(); }
    int VisibleLooks() const {
        int count = 0;
        for (int i = 0; i < 6; ++i) count += Look(i, 0) + Look(i, 1);
        return count;
    }
};

TEST_F(DamageTest, LevelOneBuildingNeverShowsDamage) {
    Slot(3).level = 1;
    Slot(3).brokenness = 2;
    runtime.Step(0.02f);
    EXPECT_EQ(VisibleLooks(), 0);
    EXPECT_FALSE(Mark(3));
}

TEST_F(DamageTest, DamagedLevelThreeShowsItsLookAndMarkUntilRepaired) {
    Slot(3).level = 3;
    Slot(3).brokenness = 1;
    Slot(1).level = 2;
    Slot(1).brokenness = 1;
    runtime.Step(0.02f);
    EXPECT_TRUE(Look(3, 1));
    EXPECT_FALSE(Look(3, 0));
    EXPECT_TRUE(Mark(3));
    EXPECT_TRUE(Look(1, 0));
    EXPECT_EQ(VisibleLooks(), 2);

    Slot(3).brokenness = 0;
    runtime.Step(0.02f);
    EXPECT_FALSE(Look(3, 1));
    EXPECT_FALSE(Mark(3));
    EXPECT_TRUE(Look(1, 0)) << "other buildings are unchanged";
    EXPECT_TRUE(Mark(1));
}

TEST_F(DamageTest, SpinWindowShownHidesLooksAndMarks) {
    Slot(3).level = 3;
    Slot(3).brokenness = 1;
    runtime.Step(0.02f);
    ASSERT_TRUE(Look(3, 1));
    // No frame runs from here on, so the flag passed in decides alone. The record still holds the
    // damage, which is why clearing the flag brings look and mark back.
    looks->ShowFor(*Record(), true);
    damage->ShowMarksFor(*Record(), true, false);
    EXPECT_FALSE(Look(3, 1));
    EXPECT_FALSE(Mark(3));
    looks->ShowFor(*Record(), false);
    damage->ShowMarksFor(*Record(), false, false);
    EXPECT_TRUE(Look(3, 1));
    EXPECT_TRUE(Mark(3));
}

TEST_F(DamageTest, RaidModeHidesTheMarksOnly) {
    Slot(3).level = 3;
    Slot(3).brokenness = 1;
    root->IsInFriendMode = true;
    runtime.Step(0.02f);
    EXPECT_FALSE(Mark(3));
    EXPECT_TRUE(Look(3, 1));
}

TEST_F(DamageTest, UpgradeWhileDamagedSwitchesToTheNewLevelsLook) {
    Slot(2).level = 2;
    Slot(2).brokenness = 1;
    runtime.Step(0.02f);
    ASSERT_TRUE(Look(2, 0));
    // The two looks are separate nodes, so the change must switch the old one off as well as the
    // new one on.
    Slot(2).level = 3;
    runtime.Step(0.02f);
    EXPECT_FALSE(Look(2, 0));
    EXPECT_TRUE(Look(2, 1));
}

TEST_F(DamageTest, NothingHappensBeforeTheGameIsInitialised) {
    root->hasInitialized = false;
    Slot(3).level = 3;
    Slot(3).brokenness = 1;
    runtime.Step(0.02f);
    EXPECT_EQ(VisibleLooks(), 0);
    EXPECT_FALSE(Mark(3));
}

// The level counts from 1 and the building from 0: FixPrice(2, 2) is 150 * 1.5 = 225. Level 9 has
// no factor and building 6 no starting price, and both give -1 instead of reading past the tables.
TEST_F(DamageTest, RepairPriceIsTheTruncatedSinglePrecisionProduct) {
    damage->startingFixPrices = {100, 120, 150, 80, 90, 60};
    damage->factors = {1.0f, 1.5f, 2.0f};
    EXPECT_EQ(damage->FixPrice(2, 2), 225);
    EXPECT_EQ(damage->FixPrice(2, 3), 300);
    damage->factors = {1.0f, 1.33f};
    EXPECT_EQ(damage->FixPrice(5, 2), 79);  // 79.8 towards zero
    EXPECT_EQ(damage->FixPrice(2, 9), -1);
    EXPECT_EQ(damage->FixPrice(6, 1), -1);
}

TEST_F(DamageTest, SetFixingPlaysTheEffectAndOneHammerAtTheProjectedPoint) {
    runtime.RegisterTemplate("HammerEff", [](Engine::Node& node) {
        node.AddRect();
        node.AddComponent<HammerEff>();
    });
    runtime.RegisterTemplate("burst", [](Engine::Node&) {});
    root->buildingFX->ParticleEffectTemplates = {runtime.LoadTemplate("burst")};
    Engine::Node* canvas = runtime.CreateNode("Canvas");
    canvas->AddRect().Stretch();
    Engine::Node* cameraNode = runtime.CreateNode("Main Camera");
    cameraNode->SetLocalPosition({0, 10, -20});
    auto* camera = cameraNode->AddComponent<Engine::Camera>();
    camera->isMain = true;
    damage->fixPositiions[4] = {3, 0, 5};

    DamageUIController::instance->SetFixing(4);
    EXPECT_TRUE(root->buildingFX->cor.IsRunning());
    const Engine::Vec3 first = root->buildingFX->spawnPosition;
    EXPECT_NEAR(first.x, 3, 5);
    EXPECT_NEAR(first.z, 5, 5);
    ASSERT_EQ(canvas->ChildCount(), 1);
    const Engine::Vec3 screen = camera->WorldToScreenPoint({3, 0, 5});
    const Engine::Vec3 at = canvas->Child(0)->LocalPosition();
    // The hammer's position counts from the canvas centre and the projected point from a screen
    // corner, hence minus half of 1080 by 1920.
    EXPECT_FLOAT_EQ(at.x, screen.x - 540);
    EXPECT_FLOAT_EQ(at.y, screen.y - 960);
}

}  // namespace
