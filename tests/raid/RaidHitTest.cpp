// A hit in the friend's village: what it takes from the friend, what the purse holds, what
// is written and stored, the shield's part, the way home with the purse paid, and a hit the
// backend refuses.
#include <gtest/gtest.h>

#include <cmath>

#include "RaidFixture.h"
#include "engine/Camera.h"
#include "engine/Text.h"
#include "presentation/ShieldBreak.h"
#include "raid/AttackRedirectionWatcher.h"

namespace RaidTests {
namespace {

class RaidHitTest : public RaidScene {
protected:
    static int32_t Brokenness(const PlayerData& pd, int32_t slot) { return GameRoot::GetBreakenLvlByPos(0, slot, pd); }
    bool InOwnVillage() {
        return !root->IsInFriendMode && runtime.ActiveSceneName() == "MainCity" &&
               root->mainCity->GetNode()->ActiveInHierarchy() && !City().GetNode()->ActiveInHierarchy();
    }
};

TEST_F(RaidHitTest, AHitMovesATenthOfTheRowsPriceOrTakesAShieldAndThePurseIsPaidAtHome) {
    struct Case {
        const char* email;
        double coins;
        int32_t shields;
        double friendCoinsAfter;
        int32_t purse;
        int32_t shieldsAfter;
        int32_t brokennessAfter;
    };
    const Case cases[] = {
        {"rich@example.com", 2000, 0, 1975, 25, 0, 1},
        // The purse gains the whole amount even when the friend cannot pay it.
        {"poor@example.com", 3, 0, 0, 25, 0, 1},
        {"half@example.com", 37.5, 0, 12, 25, 0, 1},
        {"guarded@example.com", 2000, 2, 2000, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        const std::string id = MakeFriend(c.email, [&](PlayerData& pd) {
            pd.coin = c.coins;
            pd.shield = c.shields;
        });
        if (Record()->charge == 0) GiveCharge();
        Settle();
        const double coinsBefore = Record()->coin;
        Visit(id);
        ASSERT_EQ(Buttons("BtnAttack"), 6u) << "a target over each of the six buildings";
        // The hit raises slot 0 to brokenness 1: row 1 prices it at 250, a tenth of which moves.
        ASSERT_TRUE(Press("BtnAttack", 0));

        EXPECT_EQ(City().ChargesLeft(), 0);
        EXPECT_EQ(City().txtChargeNum->GetComponent<Engine::Text>()->text, "0") << "the charge counts as spent at once";
        EXPECT_EQ(City().addCoin, c.purse);
        EXPECT_EQ(root->friendDt->coin, c.friendCoinsAfter);
        EXPECT_EQ(root->friendDt->shield, c.shieldsAfter);
        EXPECT_EQ(Brokenness(*root->friendDt, 0), c.brokennessAfter);
        const bool shielded = c.shields > 0;
        EXPECT_EQ(City().shieldBreak->GetNode()->ActiveSelf(), shielded);
        if (shielded) {
            Engine::Node* smoke = City().childSmoke.Get();
            ASSERT_NE(smoke, nullptr);
            EXPECT_EQ(smoke->Parent(), runtime.MainCamera()->GetNode());
            EXPECT_EQ(smoke->LocalScale(), (Engine::Vec3{10, 10, 10}));
            EXPECT_EQ(smoke->LocalPosition(), (Engine::Vec3{0, 2.2f, 4}));
            EXPECT_EQ(City().shieldBreak->explosion, smoke);
        }
        EXPECT_TRUE(AttackRedirectionWatcher::instance->isRedirection);

        // The friend's record is stored before the way home begins.
        Run(0.3f);
        const std::shared_ptr<PlayerData> stored = StoredPlayer(id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->coin, c.friendCoinsAfter);
        EXPECT_EQ(stored->shield, c.shieldsAfter);
        EXPECT_EQ(Brokenness(*stored, 0), c.brokennessAfter);
        EXPECT_EQ(Record()->charge, 0) << "the backend took the charge with the hit";
        EXPECT_TRUE(root->IsInFriendMode) << "home comes about a second after the hit";

        Run(1);
        EXPECT_TRUE(InOwnVillage());
        EXPECT_EQ(Record()->coin, coinsBefore + c.purse);
        EXPECT_EQ(City().addCoin, 0);
        Settle();
        EXPECT_EQ(Stored().coin, coinsBefore + c.purse);
        EXPECT_EQ(Stored().charge, 0);
    }
}

// Slot 5's row 1 is priced 257 in the test configuration: 25 coins move, as the backend
// prices the hit too.
TEST_F(RaidHitTest, AHitOnARowPricedOffTheTensDropsTheFraction) {
    const std::string id = MakeFriend("bob@example.com");
    Visit(id);
    ASSERT_TRUE(Press("BtnAttack", 5));
    EXPECT_EQ(City().addCoin, 25);
    EXPECT_EQ(root->friendDt->coin, 1975);
    Run(0.3f);
    const std::shared_ptr<PlayerData> stored = StoredPlayer(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->coin, 1975);
    EXPECT_EQ(Brokenness(*stored, 5), 1);
    EXPECT_EQ(City().addCoin, 25) << "the backend kept the hit";
}

// One charge, one hit: a second press in the same visit finds none left.
TEST_F(RaidHitTest, OneChargeMakesOneHit) {
    const std::string id = MakeFriend("bob@example.com");
    ASSERT_EQ(Record()->charge, 1);
    Visit(id);
    ASSERT_TRUE(Press("BtnAttack", 0));
    ASSERT_TRUE(Press("BtnAttack", 1));
    Run(0.3f);
    const std::shared_ptr<PlayerData> stored = StoredPlayer(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(Brokenness(*stored, 0), 1);
    EXPECT_EQ(Brokenness(*stored, 1), 0);
    EXPECT_EQ(City().addCoin, 25);
    EXPECT_EQ(Stored().charge, 0);
}

TEST_F(RaidHitTest, APressWithoutAChargeChangesNothing) {
    const std::string id = MakeFriend("bob@example.com");
    Visit(id);
    Record()->charge = 0;
    ASSERT_TRUE(Press("BtnAttack", 2));
    EXPECT_EQ(City().addCoin, 0);
    EXPECT_EQ(Brokenness(*root->friendDt, 2), 0);
    EXPECT_FALSE(AttackRedirectionWatcher::instance->isRedirection);
    Run(1.5f);
    EXPECT_TRUE(root->IsInFriendMode);
}

TEST_F(RaidHitTest, TheHomeButtonPaysThePurseAndLoadsTheOwnVillage) {
    const std::string id = MakeFriend("bob@example.com");
    Visit(id);
    ASSERT_TRUE(Press("BtnAttack", 0));
    Run(0.2f);
    ASSERT_TRUE(Press("GoBackToVillageFromAttacking"));
    EXPECT_FALSE(AttackRedirectionWatcher::instance->isRedirection) << "home already: no second return";
    Settle();
    EXPECT_TRUE(InOwnVillage());
    EXPECT_EQ(Record()->coin, 2025);
}

// The backend refuses a friend's record that changed more than a raid may; here the cache
// holds a name the stored record does not (a field of the friend the raider sees).
TEST_F(RaidHitTest, ARefusedHitPaysNothingIsUndoneAndThePlayerGetsHome) {
    const std::string id = MakeFriend("bob@example.com");
    Data().GetPlayerData(id)->playerName = "renamed@example.com";
    Visit(id);
    ASSERT_TRUE(Press("BtnAttack", 0));
    EXPECT_EQ(City().addCoin, 25);
    Run(0.3f);
    EXPECT_EQ(City().addCoin, 0) << "the refusal takes the coins back out of the purse";
    EXPECT_EQ(City().ChargesLeft(), 1) << "a refused hit costs no charge";
    EXPECT_TRUE(logs.ContainsPart(Engine::LogLevel::Warning, "a raid's hit on " + id + " was not stored"));
    const std::shared_ptr<PlayerData> cached = Data().GetPlayerData(id);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->coin, 2000);
    EXPECT_EQ(Brokenness(*cached, 0), 0);
    EXPECT_EQ(Brokenness(*root->friendDt, 0), 0);

    Run(1);
    EXPECT_TRUE(InOwnVillage());
    Settle();
    EXPECT_EQ(Record()->coin, 2000);
    EXPECT_EQ(Stored().coin, 2000);
    EXPECT_EQ(Stored().charge, 1);
    const std::shared_ptr<PlayerData> stored = StoredPlayer(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->coin, 2000);
    EXPECT_EQ(Brokenness(*stored, 0), 0);
}

// Over a slow network the way home may come before the backend has answered the hit.
TEST_F(RaidHitTest, CoinsOfAHitAnsweredAfterTheWayHomeArriveOnlyIfStored) {
    struct Case {
        const char* email;
        bool refused;
        double coinsAfter;
    };
    const Case cases[] = {{"late@example.com", false, 2025}, {"refused@example.com", true, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email);
        const std::string id = MakeFriend(c.email);
        if (c.refused) Data().GetPlayerData(id)->playerName = "renamed@example.com";
        if (Record()->charge == 0) GiveCharge();
        Settle();
        const double before = Record()->coin;
        Visit(id);
        ASSERT_TRUE(Press("BtnAttack", 0));
        City().BtnBackFun();
        EXPECT_EQ(Record()->coin, before) << "nothing is paid while the write is unanswered";
        Settle();
        Run(1.5f);
        EXPECT_EQ(Record()->coin - before, c.coinsAfter - 2000);
        EXPECT_EQ(Stored().coin, Record()->coin);
    }
}

}  // namespace
}  // namespace RaidTests
