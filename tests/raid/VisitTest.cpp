// The visit: the change-over, the charge it needs, the friend's village built from the
// friend's record (looks, targets, damage markers, the friend's coins), and friends that
// cannot be visited.
#include <gtest/gtest.h>

#include "RaidFixture.h"
#include "engine/Text.h"
#include "raid/AttackTarPfb.h"
#include "raid/RaidButtonGate.h"
#include "spin/ChargeWatcher.h"
#include "village/BulidingPfb.h"
#include "village/MainCity.h"

namespace RaidTests {
namespace {

using Levels = std::vector<int32_t>;

// Sets level and brokenness slot by slot in the first area. Both lists need an entry for each of
// the area's slots, six in a new record, because they are indexed by slot without a check.
void Shape(PlayerData& pd, const Levels& levels, const Levels& brokenness) {
    auto& slots = *(*pd.areas)[0].buildings;
    for (size_t p = 0; p < slots.size(); ++p) {
        slots[p].level = levels[p];
        slots[p].brokenness = brokenness[p];
    }
}

class VisitTest : public RaidScene {
protected:
    // Child p of this node is slot p, which the tests rely on when they index it.
    Engine::Node* Slots() { return runtime.FindByPath("Empty/BuildingRoot"); }
    // Reads hidden nodes as well; "(none)" keeps a missing node apart from one whose text is
    // blank.
    std::string Text(const std::string& path) {
        Engine::Node* node = runtime.FindByPath(path, true);
        return node ? node->GetComponent<Engine::Text>()->text : "(none)";
    }
    // Collects the slot ids of the targets that can be clicked. The number found so far is the
    // index of the next button to ask for, so the loop ends at the first index without one.
    std::vector<int32_t> TargetSlots() {
        std::vector<int32_t> slots;
        while (Engine::Button* b = Button("BtnAttack", slots.size()))
            slots.push_back(b->GetNode()->GetComponent<AttackTarPfb>()->id);
        return slots;
    }
};

// A visit spends nothing by itself: each hit costs a charge, so a player without one stays home.
TEST_F(VisitTest, AVisitNeedsAChargeAndLeavesTheCountAsItWas) {
    const std::string id = MakeFriend("bob@example.com");
    // The passes share one friend and one game, so each must end with ann at home; zero charges
    // comes first and never leaves it.
    for (const int32_t charges : {0, 1, 5}) {
        SCOPED_TRACE(charges);
        Record()->charge = charges;
        // Not a charge won on the wheel: the watcher must not take it for one.
        for (ChargeWatcher* watcher : runtime.FindObjectsOfType<ChargeWatcher>(true))
            watcher->lastRecordedCharges = charges;
        FirebaseController::instance().UpdateFirebaseData();
        Settle();
        if (charges == 0) {
            root->LoadFriendScene(id);
            EXPECT_EQ(ShownTips(), (std::vector<std::string>{RaidButtonGate::NoChargeTip}));
            EXPECT_FALSE(root->mainCity->changeToFriend->ActiveSelf()) << "no change-over starts";
            // As long as Visit waits for the change-over, so a visit that had wrongly begun would
            // show by now.
            Run(3);
            EXPECT_FALSE(root->IsInFriendMode);
            EXPECT_EQ(Stored().charge, 0);
            continue;
        }
        Visit(id);
        EXPECT_EQ(Record()->charge, charges);
        EXPECT_EQ(root->viewFriendId, id);
        // Visit returns once the village is up; the extra time lets the change-over screen go
        // away.
        Run(2);
        EXPECT_TRUE(root->IsInFriendMode);
        EXPECT_FALSE(root->mainCity->changeToFriend->ActiveSelf());
        EXPECT_FALSE(root->attackFriendWnd->GetNode()->ActiveSelf());
        EXPECT_EQ(Text("GameRoot/Canvas/FriendCity/RaidBar/ChargeBox/TxtChargeNum"), std::to_string(charges));
        Settle();
        EXPECT_EQ(Stored().charge, charges);
        // Going home without a hit ends the visit, and the stored count above shows that looking
        // around cost nothing.
        ASSERT_TRUE(Press("GoBackToVillageFromAttacking"));
        Settle();
        ASSERT_FALSE(root->IsInFriendMode);
    }
}

TEST_F(VisitTest, TheFriendsVillageShowsTheirLevelsDamageAndCoins) {
    const std::string id = MakeFriend("bob@example.com", [](PlayerData& pd) {
        // The values are picked to tell the marker rules apart: slot 2 is damaged at level 3, slot
        // 3 is damaged but only level 1, and slot 5 is damaged at level 2.
        Shape(pd, {1, 2, 3, 1, 1, 2}, {0, 0, 1, 4, 0, 2});
        pd.coin = 37.5;
    });
    // Read before the visit, so the coins found later must have been filled in by it.
    EXPECT_EQ(Text("GameRoot/Canvas/FriendCity/FriendBar/FriendCoinsBox/TxtFriendCoins"), "");
    Visit(id);
    const Levels levels{1, 2, 3, 1, 1, 2};
    for (int p = 0; p < 6; ++p) {
        auto* pfb = Slots()->Child(p)->GetComponent<BulidingPfb>();
        EXPECT_EQ(pfb->buildLevel, levels[static_cast<size_t>(p)]) << p;
        // Models are stored from level 1 up, so a level-3 building shows the model at index 2.
        EXPECT_TRUE(pfb->pfbArr[static_cast<size_t>(levels[static_cast<size_t>(p)] - 1)]->ActiveSelf()) << p;
    }
    EXPECT_EQ(TargetSlots(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Text("GameRoot/Canvas/FriendCity/FriendBar/TxtFriendName"), "bob@example.com");
    // The friend holds 37.5 coins; the bar drops the fraction rather than rounding up to 38.
    EXPECT_EQ(Text("GameRoot/Canvas/FriendCity/FriendBar/FriendCoinsBox/TxtFriendCoins"), "37");
    EXPECT_EQ(Text("GameRoot/Canvas/FriendCity/RaidBar/ChargeBox/TxtChargeNum"), "1");
    EXPECT_EQ(Text("GameRoot/Canvas/FriendCity/RaidBar/LootBox/TxtAddCoin"), "0");
    EXPECT_FALSE(root->mainCity->GetNode()->ActiveSelf()) << "the own village's window is away";
    EXPECT_EQ(runtime.FindByPath("DamageGroups", true), nullptr) << "the player's own damage is not shown";

    // Marker j of a slot stands for level j + 2; brokenness 0 shows none.
    auto shown = [&](int slot) {
        std::vector<std::string> names;
        Engine::Node* marks = runtime.FindByPath("BreakUiCtt/Marks" + std::to_string(slot));
        for (int j = 0; j < marks->ChildCount(); ++j)
            if (marks->Child(j)->ActiveSelf()) names.push_back(marks->Child(j)->Name());
        return names;
    };
    EXPECT_TRUE(shown(1).empty());
    // Slot 2 is level 3, so j + 2 = 3 gives marker 1, the one named "Image (1)".
    EXPECT_EQ(shown(2), (std::vector<std::string>{"Image (1)"}));
    // Level 1 would need marker -1, so even brokenness 4 has nothing to show.
    EXPECT_TRUE(shown(3).empty()) << "a level-1 building shows no damage";
    // Slot 5's shown marker moves under the building's shown model.
    Engine::Node* model = City().GetTransById(5);
    // Slot 5 is level 2 and uses marker 0, named "Image"; it is looked for under the model, not
    // under Marks5.
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->FindChild("Image"), nullptr);
    // A zero local position puts the marker at the model's own origin.
    EXPECT_EQ(model->FindChild("Image")->LocalPosition(), (Engine::Vec3{}));
    EXPECT_TRUE(Logged(Engine::LogLevel::Info, "******Image (0, 0, 0)"));
}

TEST_F(VisitTest, OnlySlotsShowingAModelOtherThanTheirFirstChildGetATarget) {
    const std::string id = MakeFriend("bob@example.com", [](PlayerData& pd) {
        // The round brackets make six zeros; braces would make a list of the two numbers 6 and 0.
        // Slot 4 gets level 0 and so has no model.
        Shape(pd, {1, 1, 1, 1, 0, 1}, Levels(6, 0));
    });
    Visit(id);
    EXPECT_EQ(TargetSlots(), (std::vector<int32_t>{0, 1, 2, 3, 5})) << "a level-0 slot shows no model";
    Engine::Node* slot3 = Slots()->Child(3);
    // With its first child switched on, slot 3 loses its target although its level-1 model was
    // shown already.
    slot3->Child(0)->SetActive(true);
    City().AddAttTarUI();
    EXPECT_EQ(TargetSlots(), (std::vector<int32_t>{0, 1, 2, 5}));
    // Five old targets and four new ones share the parent until the frame ends, yet TargetSlots
    // above already finds only the new ones.
    EXPECT_EQ(City().attackTarCtt->ChildCount(), 9) << "the old targets leave at the end of the frame";
    runtime.Step(0.02f);
    EXPECT_EQ(City().attackTarCtt->ChildCount(), 4);
}

TEST_F(VisitTest, AFriendWhoCannotBeVisitedLeavesThePlayerAtHome) {
    // A cached friend whose record points to area 1, while a new record holds area 0 alone.
    const std::string away = MakeFriend("away@example.com", [](PlayerData& pd) { pd.areaLevel = 1; });
    struct Case {
        std::string id;
        std::string tip;
    };
    const Case cases[] = {{away, ""}, {"nobody-cached", "That friend's village cannot be visited right now."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        root->LoadFriendScene(c.id);
        Run(3);
        EXPECT_FALSE(root->IsInFriendMode);
        EXPECT_FALSE(root->mainCity->changeToFriend->ActiveSelf()) << "the change-over does not stay over the village";
        EXPECT_TRUE(root->mainCity->GetNode()->ActiveSelf());
        EXPECT_EQ(Record()->charge, 1);
        const std::vector<std::string> tips = ShownTips();
        // A case with a tip needs it to be the latest on screen. A case without one only needs the
        // latest not to be blank, so it leaves open whether some other tip appears.
        EXPECT_EQ(!tips.empty() && tips.back() == c.tip, !c.tip.empty());
    }
    // The name is still that of the first case: the bar was filled before that visit was given up,
    // and the unknown id did not touch it.
    EXPECT_EQ(Text("GameRoot/Canvas/FriendCity/FriendBar/TxtFriendName"), "away@example.com");
}

}  // namespace
}  // namespace RaidTests
