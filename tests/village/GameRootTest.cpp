/*
 * Checks the game root: how it is created and kept, how its methods change the player's counters
 * and buildings, and what they show and save. A test typically sets fields of Record() directly,
 * calls one method and compares up to three places: the record in memory, the text nodes of the
 * village window and, after Settle, the backend's copy read with Stored(). PlayerWrites tells how
 * many saves a call caused, which several tests pin down exactly. The last tests follow a scene
 * load and a photo upload, whose results arrive only with a later frame.
 */
#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <fstream>
#include <functional>
#include <thread>

#include "GameRootFixture.h"
#include "framework/RFrameWork.h"
#include "cloud/UploadImage.h"
#include "support/TestFolder.h"

namespace {

using VillageTesting::GameRootScene;

struct GameRootTest : GameRootScene {};

TEST_F(GameRootTest, CreationRecordsTheInstanceStartsTheServiceAndSurvivesLoads) {
    EXPECT_EQ(GameRoot::instance(), root);
    ASSERT_NE(ResSvc::Instance(), nullptr);
    EXPECT_EQ(ResSvc::Instance()->GetNode(), root->GetNode());
    EXPECT_FALSE(ResSvc::Instance()->buildingCfgLst.empty());
    EXPECT_EQ(root->buildingFX, root->GetNode()->GetComponent<BuildingFX>());
    EXPECT_TRUE(root->GetNode()->SurvivesLoads());
    EXPECT_FALSE(root->hasInitialized);
    EXPECT_EQ(root->energyCap, 10);
    EXPECT_EQ(root->shieldCap, 3);
    EXPECT_EQ(root->lastActiveQuest, 1);
}

// The copy brings its own ResSvc on the same node. Root and service must both keep their first
// instance, because the copy's node is destroyed and an instance pointing there would be unusable.
TEST_F(GameRootTest, ASecondGameRootLeavesTheKeptOneInPlace) {
    GameRoot* copy = nullptr;
    runtime.Build([&] {
        Engine::Node* node = runtime.CreateNode("GameRoot");
        node->AddComponent<ResSvc>();
        copy = node->AddComponent<GameRoot>();
    });
    EXPECT_EQ(GameRoot::instance(), root);
    EXPECT_TRUE(copy->GetNode()->IsDestroyed());
    EXPECT_EQ(ResSvc::Instance()->GetNode(), root->GetNode());
}

struct EnergyCase {
    int32_t start;
    int32_t add;
    int32_t expected;
};

// The cap applies to the sum: 9 + 5 = 14 becomes 10, and 30 + 1 also comes down to 10. There is no
// lower limit at zero, so 0 - 1 is kept as -1.
TEST_F(GameRootTest, AddEnergyCapsAboveOnlyShowsAndSavesOnce) {
    for (const EnergyCase c :
         {EnergyCase{9, 5, 10}, EnergyCase{30, 1, 10}, EnergyCase{0, -1, -1}, EnergyCase{3, 2, 5}}) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.add);
        Record()->energy = c.start;
        // PlayerWrites counts the entries since this clear; without it each case would add to the
        // last one's count.
        backend->sets.clear();
        root->AddEnergy(c.add);
        EXPECT_EQ(Record()->energy, c.expected);
        EXPECT_EQ(TextOf(txtEnergy), std::to_string(c.expected));
        EXPECT_EQ(PlayerWrites(), 1);
        Settle();
        EXPECT_EQ(Stored().energy, c.expected);
    }
}

TEST_F(GameRootTest, SetEnergyCapBringsTheRecordToTheCapShowsAndSaves) {
    // Differs from the default 10, so that the result shows the root's current cap is used.
    root->energyCap = 12;
    Record()->energy = 30;
    root->SetEnergyCap();
    EXPECT_EQ(Record()->energy, 12);
    EXPECT_EQ(TextOf(txtEnergy), "12");
    EXPECT_EQ(PlayerWrites(), 1);
    Settle();
    EXPECT_EQ(Stored().energy, 12);
}

TEST_F(GameRootTest, ShieldsAreCappedChargesAndCoinsAreNot) {
    Record()->shield = 2;
    root->AddProp(4, 3);  // the wheel's three shields
    EXPECT_EQ(Record()->shield, 3);
    root->AddCharge(40);
    EXPECT_EQ(Record()->charge, 41);
    EXPECT_EQ(TextOf(txtCharge), "41");
    // Coins start at 2000. The sum must be shown in full digits, not in exponent form.
    root->AddCoins(1e9);
    EXPECT_EQ(TextOf(txtCoin), "1000002000");
}

// Kind 6 pays the coins plus one energy and one shield, each with its own save. The energy is at
// the cap and stays 10, yet its save still happens, which makes three.
TEST_F(GameRootTest, TheCombinedRewardAtTheEnergyCapSavesThreeTimes) {
    Record()->energy = 10;
    Record()->shield = 0;
    const double coins = Record()->coin;
    root->AddProp(6, 100);
    EXPECT_EQ(Record()->coin, coins + 100);
    EXPECT_EQ(Record()->energy, 10);
    EXPECT_EQ(Record()->shield, 1);
    EXPECT_EQ(PlayerWrites(), 3);
    EXPECT_EQ(TextOf(txtCoin), std::to_string(static_cast<int>(coins + 100)));
    EXPECT_EQ(TextOf(txtShield), "1");
}

// A reward the cap swallows, whole or in part, says so; one that fits says nothing.
TEST_F(GameRootTest, WhatTheCapKeepsOutOfARewardIsToldInATip) {
    struct Case {
        const char* name;
        int32_t energy, shield;
        std::function<void(GameRoot&)> pay;
        std::deque<std::string> tips;
    };
    // The tip names what was lost: 9 + 3 at cap 10 leaves 2 of 3 out, while a reward lost whole
    // gives just its amount. With a record already above the cap the loss is the reward itself, 4,
    // and not 34 - 10 = 24.
    const std::vector<Case> cases = {
        {"energy at the cap",
         10,
         0,
         [](GameRoot& r) { r.PayEnergy(4); },
         {"Energy is full at 10: 4 energy could not be added."}},
        {"energy above the cap",
         30,
         0,
         [](GameRoot& r) { r.PayEnergy(4); },
         {"Energy is full at 10: 4 energy could not be added."}},
        {"energy near the cap",
         9,
         0,
         [](GameRoot& r) { r.AddProp(5, 3); },
         {"Energy is full at 10: 2 of 3 energy could not be added."}},
        {"energy that fits", 5, 0, [](GameRoot& r) { r.AddProp(5, 3); }, {}},
        {"a shield at the cap",
         5,
         3,
         [](GameRoot& r) { r.AddProp(4, 1); },
         {"Shields are full at 3: 1 shield could not be added."}},
        {"shields near the cap",
         5,
         1,
         [](GameRoot& r) { r.AddProp(4, 3); },
         {"Shields are full at 3: 1 of 3 shields could not be added."}},
        {"the bundle at full energy",
         10,
         0,
         [](GameRoot& r) { r.AddProp(6, 100); },
         {"Energy is full at 10: 1 energy could not be added."}},
        {"spending energy", 10, 0, [](GameRoot& r) { r.AddEnergy(-1); }, {}},
    };
    auto& tips = Lumenkit::RFrameWork::Instance()->tipsQueue;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The queue belongs to the framework's single instance and would carry the last case's
        // tips over.
        tips.clear();
        Record()->energy = c.energy;
        Record()->shield = c.shield;
        c.pay(*root);
        EXPECT_EQ(tips, c.tips);
    }
}

TEST_F(GameRootTest, StarsAndUnknownKindsChangeNoCounterButStillSave) {
    root->AddProp(2, 5);
    EXPECT_EQ(Record()->star, 5);
    // Copied after the stars were added, so the comparison covers the unknown kind 7 alone.
    const PlayerData before = *Record();
    backend->sets.clear();
    root->AddProp(7, 100);
    EXPECT_EQ(*Record(), before);
    EXPECT_EQ(PlayerWrites(), 1);
    EXPECT_EQ(TextOf(txtCoin), "2000");
    Settle();
    EXPECT_EQ(Stored().star, 5);
}

// Counts read from the database may sit at the ends of their range.
struct RangeEndCase {
    const char* name;
    std::function<void(PlayerData&)> start;
    std::function<void(GameRoot&)> change;
    std::function<int32_t(const PlayerData&)> read;
    int32_t expected;
};

// A 32-bit sum that wraps would turn INT32_MAX + 1 into INT32_MIN, which is below the cap and
// would be kept. So energy must still come out as 10, and counts without a cap must stay at the
// maximum. UseCharge(-1) adds a charge and needs the same limit.
TEST_F(GameRootTest, CountsAtTheEndsOfTheirRangeDoNotWrapRound) {
    constexpr int32_t Max = INT32_MAX;
    constexpr int32_t Min = INT32_MIN;
    BuildVillage();
    const RangeEndCase cases[] = {
        {"energy above the cap", [](PlayerData& d) { d.energy = Max; }, [](GameRoot& r) { r.AddEnergy(1); },
         [](const PlayerData& d) { return d.energy; }, 10},
        {"energy spent at the bottom", [](PlayerData& d) { d.energy = Min; }, [](GameRoot& r) { r.AddEnergy(-1); },
         [](const PlayerData& d) { return d.energy; }, Min},
        {"shields above the cap", [](PlayerData& d) { d.shield = Max; }, [](GameRoot& r) { r.AddShield(1); },
         [](const PlayerData& d) { return d.shield; }, 3},
        {"charges", [](PlayerData& d) { d.charge = Max; }, [](GameRoot& r) { r.AddCharge(1); },
         [](const PlayerData& d) { return d.charge; }, Max},
        {"charges spent", [](PlayerData& d) { d.charge = Max; }, [](GameRoot& r) { r.UseCharge(-1); },
         [](const PlayerData& d) { return d.charge; }, Max},
        {"stars", [](PlayerData& d) { d.star = Max; }, [](GameRoot& r) { r.AddProp(2, 5); },
         [](const PlayerData& d) { return d.star; }, Max},
        {"building level", [](PlayerData& d) { (*(*d.areas)[0].buildings)[2].level = Max; },
         [](GameRoot& r) { r.AddBuildingLevel(0, 2, 1, 2); },
         [](const PlayerData& d) { return (*(*d.areas)[0].buildings)[2].level; }, Max},
    };
    for (const RangeEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one record; each start sets the very field that its read checks.
        c.start(*Record());
        c.change(*root);
        EXPECT_EQ(c.read(*Record()), c.expected);
    }
}

struct SpendCase {
    double coins;
    bool paid;
    double left;
    int writes;
};

// Exactly the price is enough. One coin less pays nothing: the record stays as it was and no save
// is made.
TEST_F(GameRootTest, UseCoinPaysOnlyWhatTheRecordHolds) {
    for (const SpendCase c : {SpendCase{499, false, 499, 0}, SpendCase{500, true, 0, 1}}) {
        SCOPED_TRACE(c.coins);
        Record()->coin = c.coins;
        backend->sets.clear();
        EXPECT_EQ(root->UseCoin(500), c.paid);
        EXPECT_EQ(Record()->coin, c.left);
        EXPECT_EQ(PlayerWrites(), c.writes);
    }
    EXPECT_EQ(TextOf(txtCoin), "0");
}

TEST_F(GameRootTest, UseChargeWithoutChargesRefusesAndDoesNotSave) {
    Record()->charge = 0;
    EXPECT_FALSE(root->UseCharge(1));
    EXPECT_EQ(PlayerWrites(), 0);
    Record()->charge = 1;
    EXPECT_TRUE(root->UseCharge(1));
    EXPECT_EQ(Record()->charge, 0);
    EXPECT_EQ(PlayerWrites(), 1);
    EXPECT_EQ(TextOf(txtCharge), "0");
}

TEST_F(GameRootTest, ResetPlayerNameStoresAnyText) {
    // An empty name is stored as an empty text, which differs from no name at all.
    root->ResetPlayerName("");
    Settle();
    EXPECT_EQ(Stored().playerName, std::optional<std::string>(""));
}

TEST(GameRootTables, SlotDictionariesFollowTheRecord) {
    PlayerData pd;
    Area area;
    // buildings is optional and has to exist before the loop can push into it.
    area.buildings.emplace();
    const int levels[] = {1, 2, 3, 1, 1, 4};
    for (int p = 0; p < 6; ++p) area.buildings->push_back(Building{std::nullopt, levels[p], p % 2});
    // The second area has no buildings list; it still gets an entry, with an empty table.
    pd.areas = std::vector<Area>{area, Area{}};
    const GameRoot::SlotTable expectedLevels{{0, {{0, 1}, {1, 2}, {2, 3}, {3, 1}, {4, 1}, {5, 4}}}, {1, {}}};
    EXPECT_EQ(GameRoot::GetBuildingLevelsDictionary(pd), expectedLevels);
    const GameRoot::SlotTable expectedBroken{{0, {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}}}, {1, {}}};
    EXPECT_EQ(GameRoot::GetBrokenessDictionary(pd), expectedBroken);
    EXPECT_EQ(GameRoot::GetBuildingLvlByPos(0, 5, pd), 4);
    EXPECT_EQ(GameRoot::GetBreakenLvlByPos(0, 3, pd), 1);
    // Beyond the record.
    EXPECT_EQ(GameRoot::GetBuildingLvlByPos(0, 6, pd), 0);
    // An area past the end or a negative one gives 0, like a missing slot, so callers need not
    // check the position first.
    EXPECT_EQ(GameRoot::GetBuildingLvlByPos(2, 0, pd), 0);
    EXPECT_EQ(GameRoot::GetBuildingLvlByPos(-1, 0, pd), 0);
    EXPECT_TRUE(GameRoot::GetBuildingLevelsDictionary(PlayerData{}).empty());
}

TEST_F(GameRootTest, AddBuildingLevelPlaysTheEffectRaisesShowsKeepsTheShopAndSaves) {
    BuildVillage();
    shop->Show();
    root->AddBuildingLevel(0, 4, 1, 2);
    EXPECT_TRUE(root->buildingFX->cor.IsRunning());  // the upgrade effect
    EXPECT_EQ(Record()->areas->at(0).buildings->at(4).level, 2);
    EXPECT_EQ(LookShown(4), 2);  // the look was refreshed after the level rose
    EXPECT_TRUE(shop->GetNode()->ActiveSelf()) << "the shop stays open for the next upgrade";
    EXPECT_EQ(PlayerWrites(), 1);
    Settle();
    EXPECT_EQ(Stored().areas->at(0).buildings->at(4).level, 2);
}

TEST_F(GameRootTest, RepairAndDebugOperationsWorkOnTheVillageArea) {
    BuildVillage();
    root->SetDamaged();
    for (const Building& b : *Record()->areas->at(0).buildings) EXPECT_EQ(b.brokenness, 1);
    root->FixBuilding(3);
    EXPECT_EQ(root->GetBreakenLvlByPos(0, 3), 0);
    EXPECT_EQ(root->GetBreakenLvlByPos(0, 2), 1);
    root->FixBuilding(6);  // no such slot: nothing changes
    root->SetFixed();
    for (const Building& b : *Record()->areas->at(0).buildings) EXPECT_EQ(b.brokenness, 0);

    root->AddBuildingLevel(0, 1, 1, 1);
    // Slot 1 is now at level 2 and slot 5 at level 3, so the reset has different levels to undo;
    // it saves once for all six slots.
    root->AddBuildingLevel(0, 5, 2, 5);
    backend->sets.clear();
    root->ResetBuildings();
    for (int p = 0; p < 6; ++p) {
        EXPECT_EQ(root->GetBuildingLvlByPos(0, p), 1) << p;
        EXPECT_EQ(LookShown(p), 1) << p;
    }
    EXPECT_EQ(PlayerWrites(), 1);
}

TEST_F(GameRootTest, RefreshSceneInRaidModeNeitherRebuildsNorSaves) {
    BuildVillage();
    root->shopWnd = shop;
    root->IsInFriendMode = true;
    // Hidden first, so that its state afterwards tells whether RefreshScene opened it.
    city->Hide();
    root->RefreshScene();
    EXPECT_FALSE(city->GetNode()->ActiveSelf());
    EXPECT_EQ(PlayerWrites(), 0);

    root->IsInFriendMode = false;
    root->RefreshScene();
    EXPECT_TRUE(city->GetNode()->ActiveSelf());
    EXPECT_EQ(shop->gameRoot, root);
    EXPECT_EQ(PlayerWrites(), 1);
}

TEST_F(GameRootTest, WindowForwards) {
    BuildVillage();
    shop->Hide();
    root->OpenShopWnd();
    EXPECT_TRUE(shop->GetNode()->ActiveSelf());
    city->Hide();
    root->CloseDrowWnd();
    EXPECT_TRUE(city->GetNode()->ActiveSelf());
    city->areaID = 0;
    EXPECT_EQ(root->GetNowArea(), 0);
}

TEST_F(GameRootTest, LoadSceneTakesEffectAfterTheFrame) {
    bool built = false;
    runtime.RegisterScene("LoadScene", [&](Engine::Runtime&) { built = true; });
    // Only asks for the load: the scene's builder runs in the Step below.
    GameRoot::LoadScene("LoadScene");
    EXPECT_FALSE(built);
    runtime.Step(0.02f);
    EXPECT_TRUE(built);
    EXPECT_EQ(GameRoot::instance(), root);  // kept across the load
}

// With file storage, so that a photo can be uploaded.
struct GameRootUploadTest : GameRootScene {
    // The folder is chosen in the constructor because SetUp, which signs the player in, runs after
    // it.
    GameRootUploadTest() { profileFolder = TestSupport::FreshTestFolder(); }
};

TEST_F(GameRootUploadTest, ThePhotosAddressLandsInUploadImageURLOnTheFrameThread) {
    const std::string photo = (profileFolder / "photo.png").string();
    // The temporary stream closes at the end of this statement, so the whole photo is on disk
    // before the upload starts.
    std::ofstream(photo, std::ios::binary) << "photo bytes";
    std::thread::id setOn;
    std::string received;
    Cloud::InstallImageUploader(*local, [&](const std::string& address) {
        setOn = std::this_thread::get_id();
        GameRoot::ReceiveUploadImageURL(address);
        // Copied here because the frame step empties the field again.
        received = root->uploadImageURL;
    });
    ASSERT_TRUE(DataInterface::instance()->UploadImage("file://" + photo, playerId));
    // The upload work is done after this, yet the address arrives only with a frame, which keeps
    // the change to the root on the frame thread.
    local->WaitForIdle();
    EXPECT_EQ(root->uploadImageURL, "");  // the completion waits for the frame
    Settle([&] { return !received.empty(); });
    EXPECT_NE(received, "");
    EXPECT_EQ(setOn, std::this_thread::get_id());
    std::string stored;
    // Asks the storage itself for the address, as an independent value to compare with.
    local->GetDownloadAddress(playerId + "1700000000.jpg",
                              [&](const Cloud::AddressResult& r) { stored = r.downloadAddress; });
    Settle();
    EXPECT_EQ(received, stored);
    // The frame step files it as the photo of the meal it was taken for, and empties the field.
    EXPECT_EQ(root->uploadImageURL, "");
    const auto breakfast = root->GetQuestData(QuestType::Breakfast);
    // Evaluated from left to right, so each optional part is read only once it is known to be
    // present.
    ASSERT_TRUE(breakfast && breakfast->allSubmissions && breakfast->allSubmissions->size() == 1);
    EXPECT_EQ(breakfast->allSubmissions->front().imageUrl, stored);
}

}  // namespace
