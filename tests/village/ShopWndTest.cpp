/*
 * Tests buying building levels in the shop. The fixture builds six entries by hand, starts the
 * city and then the shop, and the tests replace an entry's price rows, refresh it to a level and
 * press its button. A purchase is followed through the coins and the slot's level in the cached
 * record, the building's look, the next price and the backend writes. Refusals must leave the
 * record alone, and they differ in whether the player gets a tip, a log line or nothing. The last
 * tests cover when rows are loaded and which building plays the effect.
 */
#include "village/ShopWnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GameRootFixture.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "framework/RFrameWork.h"
#include "village/ShopPfb.h"

namespace {

using VillageTesting::GameRootScene;

// Makes one configuration row. Its cost is the price of leaving that level, not of reaching it: a
// row for level 1 with 500 means that the step from 1 to 2 costs 500.
BuildingCfgPtr Row(int area, int pos, int level, const std::string& picture, int cost) {
    auto row = std::make_shared<BuildingCfg>();
    row->islandId = area;
    row->posIndex = pos;
    row->level = level;
    row->picture = picture;
    row->coinCost = cost;
    return row;
}

class ShopTest : public GameRootScene {
protected:
    // Plain pointers to components owned by the scene's nodes, in the order of creation, so
    // entries[2] is the node named "2Entry".
    std::vector<ShopPfb*> entries;

    void SetUp() override {
        GameRootScene::SetUp();
        if (HasFatalFailure()) return;
        BuildVillage();
        runtime.Build([&] {
            shop->shopCtt = shop->GetNode()->CreateChild("ShopCtt");
            for (int i = 0; i < 6; ++i) {
                // The leading digit matters: the building whose effect plays is chosen from the
                // entry's name.
                Engine::Node* entry = shop->shopCtt->CreateChild(std::to_string(i) + "Entry");
                auto* pfb = entry->AddComponent<ShopPfb>();
                pfb->imageIcon = entry->CreateChild("Icon");
                pfb->imageIcon->AddComponent<Engine::Image>();
                pfb->txtCostNum = entry->CreateChild("Cost");
                pfb->txtCostNum->AddComponent<Engine::Text>();
                pfb->txtLevel = entry->CreateChild("Level");
                pfb->txtLevel->AddComponent<Engine::Text>();
                // The button is looked up by this name, here and in ButtonNode, so the constant is
                // used instead of a literal.
                Engine::Node* button = entry->CreateChild(ShopPfb::AddLevelButtonName);
                button->AddComponent<Engine::Button>();
                button->AddComponent<Engine::Image>();
                entries.push_back(pfb);
            }
        });
        // The city takes the record first, and the shop is initialised once its entries exist.
        city->InitMainCity(*Record());
        shop->InitWnd();
    }

    // Slot 1 of area 0 with three levels priced 500, 1500 and 0.
    ShopPfb& ThreeLevelEntry() {
        ShopPfb& entry = *entries[1];
        // Replaces the rows in the entry itself, so nothing is shown until RefreshPfb is called.
        // The top level's row has the price 0, as there is nothing more to buy.
        entry.cfgs = {Row(0, 1, 1, "farm_1", 500), Row(0, 1, 2, "farm_2", 1500), Row(0, 1, 3, "farm_3", 0)};
        return entry;
    }
    static std::string Cost(const ShopPfb& e) { return e.txtCostNum->GetComponent<Engine::Text>()->text; }
    static Engine::Node* ButtonNode(const ShopPfb& e) { return e.GetNode()->FindChild(ShopPfb::AddLevelButtonName); }
    static bool ButtonOn(const ShopPfb& e) { return ButtonNode(e)->GetComponent<Engine::Button>()->interactable; }
    static bool ButtonShown(const ShopPfb& e) { return ButtonNode(e)->ActiveSelf(); }
    static Engine::Color ButtonColor(const ShopPfb& e) { return ButtonNode(e)->GetComponent<Engine::Image>()->color; }
    static std::string LevelLine(const ShopPfb& e) { return e.txtLevel->GetComponent<Engine::Text>()->text; }
    static std::string Icon(const ShopPfb& e) {
        const Engine::SpritePtr& sprite = e.imageIcon->GetComponent<Engine::Image>()->sprite;
        // An image without a sprite gives "none", so a missing picture appears as a mismatch
        // instead of a null access.
        return sprite ? sprite->name : "none";
    }
    // Reads the cached record and not the screen, so it tells whether a level was really bought.
    int SlotLevel(int pos) { return (*(*Record()->areas)[0].buildings)[pos].level; }
};

TEST_F(ShopTest, EntryShowsPriceOfNextLevelAndMaxAtTheTop) {
    ShopPfb& entry = ThreeLevelEntry();
    struct Case {
        int level;
        const char* cost;
        const char* icon;
        bool button;
    };
    for (const Case c :
         {Case{1, "500coins", "farm_1", true}, Case{2, "1500coins", "farm_2", true}, Case{3, "Max", "farm_3", false}}) {
        // The levels rise on one and the same entry, so each refresh has to overwrite what the
        // previous one showed.
        entry.RefreshPfb(c.level);
        EXPECT_EQ(Cost(entry), c.cost) << "level " << c.level;
        EXPECT_EQ(Icon(entry), c.icon) << "level " << c.level;
        EXPECT_EQ(ButtonOn(entry), c.button) << "level " << c.level;
        EXPECT_EQ(ButtonShown(entry), c.button) << "level " << c.level << ": no dimmed Upgrade at the top";
        EXPECT_EQ(LevelLine(entry), "Level " + std::to_string(c.level));
    }
    // The price row stays the last one below the top.
    EXPECT_EQ(entry.bcg->level, 2);
    // A level without a row leaves the entry as it was.
    entry.RefreshPfb(7);
    EXPECT_EQ(Cost(entry), "Max");
}

// The entries outlive a sign-out; the next player's levels are their own.
TEST_F(ShopTest, AnEntryShownAtTheTopCanBeBoughtAgainAtALowerLevel) {
    ShopPfb& entry = ThreeLevelEntry();
    entry.RefreshPfb(3);
    ASSERT_FALSE(ButtonOn(entry));
    entry.RefreshPfb(1);
    EXPECT_TRUE(ButtonOn(entry));
    EXPECT_TRUE(ButtonShown(entry));
    EXPECT_EQ(Cost(entry), "500coins");
    // Exactly the price of the first step. The purchase proves that the button works again and
    // does not only look enabled.
    Record()->coin = 500;
    entry.BtnAddLevel();
    EXPECT_EQ(SlotLevel(1), 2);
}

TEST_F(ShopTest, TheButtonIsDimmedWhileThePriceIsOutOfReachAndAPressSaysSo) {
    ShopPfb& entry = ThreeLevelEntry();
    struct Case {
        double coins;
        bool affordable;
    };
    // 499 and 500 stand on either side of the price, so having exactly enough must count as
    // affordable. Going back to 0 and then up again checks that the colour changes in both
    // directions.
    for (const Case c : {Case{499, false}, Case{500, true}, Case{0, false}, Case{1e7, true}}) {
        Record()->coin = c.coins;
        runtime.Step(0.02f);
        entry.RefreshPfb(1);
        const Engine::Color shown = ButtonColor(entry);
        EXPECT_EQ(shown, c.affordable ? entry.affordableColor : entry.unaffordableColor) << c.coins;
        EXPECT_TRUE(ButtonOn(entry)) << c.coins << ": a press must still say why nothing happens";
    }
    // Coins arriving while the shop is open light the button on the next frame.
    Record()->coin = 100;
    entry.RefreshPfb(1);
    // The entry is not refreshed after this change; the step alone has to recolour the button.
    Record()->coin = 800;
    runtime.Step(0.02f);
    EXPECT_EQ(ButtonColor(entry), entry.affordableColor);
}

TEST_F(ShopTest, TooFewCoinsShowTheTipAndChangeNothing) {
    ShopPfb& entry = ThreeLevelEntry();
    // One coin short of the price of 500. No write may go out, and the tip is the only visible
    // effect.
    Record()->coin = 499;
    entry.RefreshPfb(1);
    entry.BtnAddLevel();
    EXPECT_EQ(Record()->coin, 499);
    EXPECT_EQ(SlotLevel(1), 1);
    EXPECT_EQ(PlayerWrites(), 0);
    ASSERT_FALSE(Lumenkit::RFrameWork::Instance()->tipsQueue.empty());
    EXPECT_EQ(Lumenkit::RFrameWork::Instance()->tipsQueue.back(), "Not enough coins");
}

// The shop stays open on the next level's price, so a second press pays that price.
TEST_F(ShopTest, ExactPricePaysRaisesTheLevelAndShowsTheNextPrice) {
    shop->OpenWnd();
    ShopPfb& entry = ThreeLevelEntry();
    Record()->coin = 500;
    entry.RefreshPfb(1);
    entry.BtnAddLevel();
    EXPECT_EQ(Record()->coin, 0);
    EXPECT_EQ(SlotLevel(1), 2);
    // The building on screen must change along with the record, without another initialisation.
    EXPECT_EQ(LookShown(1), 2);
    EXPECT_TRUE(shop->GetNode()->ActiveSelf());
    EXPECT_EQ(Cost(entry), "1500coins");
    EXPECT_EQ(LevelLine(entry), "Level 2");
    EXPECT_GT(PlayerWrites(), 0);
    // 1000 would pay the first price of 500 again but not the 1500 now due. The press is therefore
    // refused only if the entry took over the new price after the first purchase.
    Record()->coin = 1000;
    entry.BtnAddLevel();
    EXPECT_EQ(SlotLevel(1), 2) << "the second level was sold at the first level's price";
    EXPECT_EQ(Record()->coin, 1000);
}

TEST_F(ShopTest, InvalidPriceRefusesWithOnlyTheLogLine) {
    Engine::LogCapture log(runtime.GetLog());
    ShopPfb& entry = *entries[0];
    // A negative price would add coins if it were subtracted. It has to be refused before the
    // coins are touched, and with no tip, since the fault lies in the configuration and not with
    // the player.
    entry.cfgs = {Row(0, 0, 1, "farm_1", -1), Row(0, 0, 2, "farm_2", 0)};
    entry.RefreshPfb(1);
    entry.BtnAddLevel();
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Info, "****建筑升级价格异常"));
    EXPECT_EQ(Record()->coin, 2000);
    EXPECT_EQ(SlotLevel(0), 1);
    EXPECT_TRUE(Lumenkit::RFrameWork::Instance()->tipsQueue.empty());
}

TEST_F(ShopTest, NoPriceShownYetMeansTheButtonDoesNothing) {
    // This entry was never refreshed, so it has no price row to charge. The press must neither
    // fail nor write anything.
    entries[3]->BtnAddLevel();
    EXPECT_EQ(Record()->coin, 2000);
    EXPECT_EQ(PlayerWrites(), 0);
}

TEST_F(ShopTest, RowsLoadOnceLevelsAtEveryOpening) {
    shop->OpenWnd();
    EXPECT_EQ(shop->areaID, 0);
    // Fatal, because the lines below read the first row.
    ASSERT_EQ(entries[2]->cfgs.size(), 5u);  // the packaged configuration
    EXPECT_EQ(Cost(*entries[2]), std::to_string(entries[2]->cfgs[0]->coinCost) + "coins");
    EXPECT_EQ(entries[2]->cfgs[0]->posIndex, 2);
    // Marked rows survive a second opening in the same area, while the level is read again.
    ThreeLevelEntry();
    (*(*Record()->areas)[0].buildings)[1].level = 2;
    // Closing and opening again in the same area must not load the rows a second time: the three
    // test rows would turn back into five. The level is read anew, so level 2 shows the price
    // 1500.
    shop->Hide();
    shop->OpenWnd();
    EXPECT_EQ(entries[1]->cfgs.size(), 3u);
    EXPECT_EQ(Cost(*entries[1]), "1500coins");
}

TEST_F(ShopTest, EntryNameChoosesTheBuildingWhoseEffectPlays) {
    // Positions 100 apart make the chosen building readable from the x coordinate of the effect.
    damage->fixPositiions = {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}, {400, 0, 0}, {500, 0, 0}};
    runtime.RegisterTemplate("burst", [](Engine::Node&) {});
    root->buildingFX->ParticleEffectTemplates = {runtime.LoadTemplate("burst")};
    // The entry named "2…" holds the rows of slot 4.
    ShopPfb& entry = *entries[2];
    // The name says 2 and the rows say 4, which separates the two roles: the rows decide whose
    // level rises, and the name decides where the effect plays.
    entry.cfgs = {Row(0, 4, 1, "farm_1", 100), Row(0, 4, 2, "farm_2", 0)};
    entry.RefreshPfb(1);
    entry.BtnAddLevel();
    EXPECT_EQ(SlotLevel(4), 2);
    EXPECT_EQ(SlotLevel(2), 1);
    // 200 is the position at index 2, while slot 4 would give 400. The tolerance of 5 allows a
    // small shift of the spawn point and is far too small to confuse neighbours.
    EXPECT_NEAR(root->buildingFX->spawnPosition.x, 200, 5);
}

}  // namespace
