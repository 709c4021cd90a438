// The ways into a raid: the attack window's rows, the random raid, the friend list with its
// add-by-e-mail field.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "RaidFixture.h"
#include "engine/InputField.h"
#include "engine/Text.h"
#include "presentation/swordShineFX.h"
#include "raid/AttackerLstPfb.h"
#include "raid/BeAttackFriendWnd.h"
#include "raid/FriendListWnd.h"
#include "raid/ProfilePicture.h"
#include "raid/RaidButtonGate.h"
#include "village/MainCity.h"
#include "village/UIButtonScript.h"

namespace RaidTests {
namespace {

// Helpers for reading the rows of a window and for drawing many random raids quickly. The windows
// are reached through the scene root, and rows appear in the order of the player's friend list.
class FriendListsTest : public RaidScene {
protected:
    // A cast to a reference throws std::bad_cast if the scene holds another kind of window, so a
    // wrong set-up ends the test at once.
    BeAttackFriendWnd& Attack() { return dynamic_cast<BeAttackFriendWnd&>(*root->attackFriendWnd); }
    std::vector<std::string> RowNames(const char* window) {
        std::vector<std::string> names;
        // The last argument lets the search find nodes that are switched off, so a closed window
        // can be read too. A path that leads nowhere gives an empty list, which looks the same as
        // a window without rows. Rows already marked as destroyed are passed over.
        Engine::Node* list = runtime.FindByPath(std::string("GameRoot/Canvas/") + window + "/Board/ListCtt", true);
        for (int i = 0; list && i < list->ChildCount(); ++i)
            if (!list->Child(i)->IsDestroyed())
                names.push_back(list->Child(i)->FindChild("TxtName")->GetComponent<Engine::Text>()->text);
        return names;
    }
    swordShineFX& Sword() { return *root->mainCity->changeToFriend->GetComponentInChildren<swordShineFX>(true); }
    // One random raid, its change-over cut short, then back to the village; whom it visited.
    std::string RandomRaidVisit() {
        Attack().AttackRandomFriend();
        EXPECT_TRUE(root->IsRandomAttack);
        if (!Sword().callBack) {
            // An ASSERT cannot be used in a function that returns a value, so the failure is
            // recorded by hand and an empty id is returned.
            ADD_FAILURE() << "no change-over started";
            return "";
        }
        // The callback is what ends the change-over, so calling it directly skips the animation.
        // It is moved out and the slot cleared before the call: a moved-from callable may still
        // test as set, and clearing it afterwards could wipe a callback installed by the visit.
        auto visit = std::move(Sword().callBack);
        Sword().callBack = nullptr;
        visit();
        EXPECT_FALSE(root->IsRandomAttack);
        EXPECT_TRUE(Attack().GetNode()->ActiveSelf()) << "a random raid shows the attack window on arrival";
        // Puts the scene back in the village by hand. AttackRandomFriend ignores a call made
        // during a visit, so without this the next draw in a loop could be refused. The id of the
        // friend visited stays in viewFriendId.
        root->IsInFriendMode = false;
        root->mainCity->changeToFriend->SetActive(false);
        return root->viewFriendId.value_or("");
    }
};

TEST_F(FriendListsTest, TheAttackWindowShowsTheFriendsOfThePlayerSignedInNow) {
    MakeFriend("bob@example.com");
    MakeFriend("cy@example.com", [](PlayerData& pd) { pd.PPURL = "https://pictures.example.com/cy.png"; });
    ASSERT_TRUE(Press("OpenAttackerWnd"));
    EXPECT_EQ(RowNames("BeAttackFriendWnd"), (std::vector<std::string>{"bob@example.com", "cy@example.com"}));
    // Each row shows the friend's own picture, as their record holds it.
    Engine::Node* list = runtime.FindByPath("GameRoot/Canvas/BeAttackFriendWnd/Board/ListCtt");
    // Row 1 is cy, who has a picture address, and row 0 is bob, who has none and must show an
    // empty one rather than a neighbour's.
    EXPECT_EQ(list->Child(1)->GetComponent<AttackerLstPfb>()->picture->imageURL, "https://pictures.example.com/cy.png");
    EXPECT_EQ(list->Child(0)->GetComponent<AttackerLstPfb>()->picture->imageURL, "");

    // A friend added while the window is open, and while it is closed, shows at once.
    MakeFriend("dee@example.com");
    // An open window needs some frames to take in the new friend. When it is closed, opening it is
    // enough, as the check for eve below shows.
    Run(0.1f);
    EXPECT_EQ(RowNames("BeAttackFriendWnd"),
              (std::vector<std::string>{"bob@example.com", "cy@example.com", "dee@example.com"}));
    ASSERT_TRUE(Press("CloseAttackerWnd"));
    MakeFriend("eve@example.com");
    ASSERT_TRUE(Press("OpenAttackerWnd"));
    EXPECT_EQ(RowNames("BeAttackFriendWnd").size(), 4u);

    // The next account on this device gets its own rows, not the previous one's.
    const std::string pal = MakeAccount("pal@example.com");
    MakeAccount("zed@example.com", "", {pal});
    SignInAs("zed@example.com");
    Run(0.1f);
    const std::vector<std::string> rows = RowNames("BeAttackFriendWnd");
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "bob@example.com"), 0) << "the previous account's friends stay";
    ASSERT_TRUE(Attack().friendLst);
    ASSERT_FALSE(Attack().friendLst->empty());
    EXPECT_EQ(Attack().friendLst->front().playerId, pal);
    // Zed's friend list may hold more than pal, so the number of rows is compared with the
    // window's own list and not with a fixed count.
    EXPECT_EQ(rows.size(), Attack().friendLst->size());
}

// A record that holds the player among their friends (stored before that was refused) offers
// no raid on oneself.
TEST_F(FriendListsTest, NoWayIntoARaidOnOneself) {
    MakeFriend("bob@example.com");
    // Written straight into the record, since adding oneself through the friend list window is
    // refused. The list then has two entries, bob and the player, and the window must show one
    // row.
    Record()->friends->push_back(Friend{annEmail, playerId, std::nullopt});
    ASSERT_TRUE(Press("OpenAttackerWnd"));
    EXPECT_EQ(RowNames("BeAttackFriendWnd").size(), Record()->friends->size() - 1);
    ASSERT_TRUE(Press("CloseAttackerWnd"));
    ASSERT_TRUE(Press("OpenLstWnd"));
    const std::vector<std::string> rows = RowNames("FriendListWnd");
    EXPECT_EQ(std::count(rows.begin(), rows.end(), annEmail), 0);
    ASSERT_TRUE(Press("CloseWnd"));
    // If the player could be drawn from these two entries with equal chance, twenty draws would
    // miss them about once in a million runs.
    for (int i = 0; i < 20; ++i) EXPECT_NE(RandomRaidVisit(), playerId);
}

TEST_F(FriendListsTest, ARandomRaidDrawsFromTheFriendsOfNow) {
    MakeFriend("bob@example.com");
    // Opening the window once while bob is the sole friend gives it the chance to keep a list
    // without cy, which the draws below must not use.
    ASSERT_TRUE(Press("OpenAttackerWnd"));
    ASSERT_TRUE(Press("CloseAttackerWnd"));
    const std::string cy = MakeFriend("cy@example.com");
    std::map<std::string, int> visits;
    // With two friends drawn alike, forty draws would all miss cy with a chance of 1 in 2 to the
    // power of 40, so a failure here means a stale list and not bad luck.
    for (int i = 0; i < 40; ++i) ++visits[RandomRaidVisit()];
    EXPECT_GT(visits[cy], 0) << "a friend added after the first raid is never drawn";
}

// Without a charge there is no raid to start: the rows' Raid and Revenge buttons are dimmed
// and say why, and come back as soon as a charge arrives.
TEST_F(FriendListsTest, RaidButtonsAreDimmedWithoutACharge) {
    const std::string bob = MakeFriend("bob@example.com");
    // The revenge row comes from the record's menu, not from the friend list, so one entry naming
    // bob is put there.
    Record()->menu = Menu{std::vector<Revenge>{Revenge{"Bo", bob, Now}}, std::nullopt};
    ASSERT_TRUE(Press("OpenAttackerWnd"));
    ASSERT_TRUE(Press("ShowRevengeTab"));
    Run(0.1f);
    // Both buttons are looked up with switched-off nodes included, because one of the two tabs is
    // hidden at any moment.
    Engine::Node* raid =
        runtime.FindByPath("GameRoot/Canvas/BeAttackFriendWnd/Board/ListCtt/AttackerLstPfb (Clone)/BtnAttack", true);
    Engine::Node* revenge = runtime.FindByPath(
        "GameRoot/Canvas/BeAttackFriendWnd/Board/RevengePage/ListCtt/RevengeLstPfb (Clone)/BtnRevenge", true);
    ASSERT_TRUE(raid && revenge);
    const auto caption = [](Engine::Node* button) { return button->GetComponent<Engine::Text>()->text; };
    EXPECT_EQ(caption(revenge), "Revenge");
    EXPECT_TRUE(revenge->GetComponent<Engine::Button>()->interactable);

    Record()->charge = 0;
    Run(0.1f);
    EXPECT_EQ(caption(revenge), RaidButtonGate::NoChargeCaption);
    EXPECT_FALSE(revenge->GetComponent<Engine::Button>()->interactable);
    // The raid button's caption is read after its own tab has been brought to the front and given
    // some frames, just as the revenge button was read on its tab.
    ASSERT_TRUE(Press("ShowFriendsTab"));
    Run(0.1f);
    EXPECT_EQ(caption(raid), RaidButtonGate::NoChargeCaption);
    EXPECT_EQ(Button("BtnAttack"), nullptr) << "a dimmed button takes no press";

    GiveCharge();
    Run(0.1f);
    EXPECT_EQ(caption(raid), "Raid");
    EXPECT_NE(Button("BtnAttack"), nullptr);
}

TEST_F(FriendListsTest, ARowsRaidButtonClosesTheWindowsAndVisitsItsFriend) {
    MakeFriend("bob@example.com");
    const std::string cy = MakeFriend("cy@example.com");
    ASSERT_TRUE(Press("OpenAttackerWnd"));
    // The index counts from zero, so this presses the second row, which is cy's. The window closes
    // at once, while the visit itself arrives during the run that follows.
    ASSERT_TRUE(Press("BtnAttack", 1));
    EXPECT_FALSE(Attack().GetNode()->ActiveSelf());
    Run(3);
    EXPECT_TRUE(root->IsInFriendMode);
    EXPECT_EQ(root->friendDt->playerId, cy);
}

TEST_F(FriendListsTest, ARandomRaidDrawsEachFriendAlikeAndNoneBeyondTheList) {
    const std::string ids[] = {MakeFriend("bob@example.com"), MakeFriend("cy@example.com"),
                               MakeFriend("dee@example.com")};
    std::map<std::string, int> visits;
    constexpr int draws = 300;
    for (int i = 0; i < draws; ++i) ++visits[RandomRaidVisit()];
    // Checked before the loop, because visits[id] adds a missing key with a count of zero. A
    // fourth key would mean a draw outside the list, or an empty id from a raid that did not
    // start.
    ASSERT_EQ(visits.size(), 3u);
    for (const std::string& id : ids) {
        // Three friends and 300 draws give about 100 visits each, with a standard deviation of
        // about 8. The accepted range of 71 to 129 lies more than three deviations either way, so
        // a fair draw fails rarely and a skewed one is caught.
        EXPECT_GT(visits[id], 70) << id;
        EXPECT_LT(visits[id], 130) << id;
    }
    EXPECT_TRUE(Attack().isInit);
    Settle();
}

// A random raid lands in a friend's village with the attack window open; its rows still lead on.
TEST_F(FriendListsTest, FromARandomRaidsVillageARowVisitsAnotherFriend) {
    const std::string ids[] = {MakeFriend("bob@example.com"), MakeFriend("cy@example.com")};
    Attack().AttackRandomFriend();
    Run(3);
    ASSERT_TRUE(root->IsInFriendMode);
    ASSERT_TRUE(Attack().GetNode()->ActiveSelf());
    // Picks the friend who was not drawn: if bob was visited this is 1, otherwise 0. It also
    // serves as the row index, since the rows follow the order in which the friends were made.
    const size_t other = root->friendDt->playerId == ids[0] ? 1 : 0;
    Engine::Node* list = runtime.FindByPath("GameRoot/Canvas/BeAttackFriendWnd/Board/ListCtt");
    ASSERT_TRUE(list->Child(static_cast<int>(other))->FindChild("BtnAttack")->GetComponent<Engine::Button>()->Click());
    Run(3);
    EXPECT_TRUE(root->IsInFriendMode);
    EXPECT_EQ(root->friendDt->playerId, ids[other]);
    EXPECT_TRUE(City().GetNode()->ActiveInHierarchy());
    EXPECT_FALSE(root->mainCity->GetNode()->ActiveSelf());
}

// A charge is available here, so the missing friends are the one reason for the refusal, and all
// three charges must remain.
TEST_F(FriendListsTest, ARandomRaidWithoutFriendsTipsAndSpendsNothing) {
    Record()->charge = 3;
    Attack().AttackRandomFriend();
    EXPECT_EQ(ShownTips().back(), BeAttackFriendWnd::NoFriendsTip);
    EXPECT_FALSE(root->mainCity->changeToFriend->ActiveSelf());
    EXPECT_FALSE(root->IsRandomAttack);
    Run(3);
    EXPECT_FALSE(root->IsInFriendMode);
    EXPECT_EQ(Record()->charge, 3);
}

TEST_F(FriendListsTest, ARandomRaidDuringAVisitIsIgnored) {
    MakeFriend("bob@example.com");
    Attack().AttackRandomFriend();
    ASSERT_TRUE(root->VisitUnderWay());
    // Taking the callback out without calling it leaves the visit under way and the slot empty. If
    // the second call started another change-over, it would fill the slot again.
    const auto first = std::move(Sword().callBack);
    Attack().AttackRandomFriend();
    EXPECT_FALSE(Sword().callBack) << "no second change-over";
    EXPECT_TRUE(logs.ContainsPart(Engine::LogLevel::Info, "a visit is under way; no second raid"));
}

TEST_F(FriendListsTest, TheFriendListShowsEveryFriendTakesNewOnesByEmailAndStartsRaids) {
    const std::string bob = MakeFriend("bob@example.com");
    const std::string cy = MakeAccount("cy@example.com");
    // The backend session is put back on ann after cy's account has been made, so that the friend
    // is added in her name.
    SignInOnBackend(annEmail);
    ASSERT_TRUE(Press("OpenLstWnd"));
    EXPECT_EQ(RowNames("FriendListWnd"), (std::vector<std::string>{"bob@example.com"}));
    Engine::Node* list = runtime.FindByPath("GameRoot/Canvas/FriendListWnd/Board/ListCtt");
    EXPECT_EQ(list->Child(0)->FindChild("TxtId")->GetComponent<Engine::Text>()->text, bob);

    Engine::InputField* email =
        runtime.FindByPath("GameRoot/Canvas/FriendListWnd/Board/InputFriendEmail")->GetComponent<Engine::InputField>();
    email->SetTextAndNotify("cy@example.com");
    ASSERT_TRUE(Press("AddFriend"));
    // Adding by e-mail finishes some time after the press, so the test waits for the second row to
    // appear before it looks at the field and the tip.
    Settle([&] { return RowNames("FriendListWnd").size() == 2; });
    EXPECT_EQ(email->GetText(), "") << "a friend added leaves the field for the next";
    EXPECT_EQ(RowNames("FriendListWnd"), (std::vector<std::string>{"bob@example.com", "cy@example.com"}));

    EXPECT_EQ(ShownTips().back(), UIButtonScript::FriendAddedTip);

    ASSERT_TRUE(Press("BtnAttack", 1));
    // This search leaves out nodes that are switched off, so finding nothing means that the window
    // has closed.
    EXPECT_FALSE(runtime.FindByPath("GameRoot/Canvas/FriendListWnd"));
    Run(3);
    EXPECT_TRUE(root->IsInFriendMode);
    EXPECT_EQ(root->friendDt->playerId, cy);
}

// What cannot be added says why, and keeps the e-mail typed so that it can be mended.
TEST_F(FriendListsTest, AFriendThatCannotBeAddedTipsAndKeepsTheEmail) {
    const std::string bob = MakeFriend("bob@example.com");
    ASSERT_TRUE(Press("OpenLstWnd"));
    Engine::InputField* email =
        runtime.FindByPath("GameRoot/Canvas/FriendListWnd/Board/InputFriendEmail")->GetComponent<Engine::InputField>();
    struct Case {
        const char* typed;
        const char* tip;
    };
    const Case cases[] = {
        {"nobody@example.com", UIButtonScript::UnknownFriendTip},
        {annEmail, UIButtonScript::SelfFriendTip},
        {"bob@example.com", UIButtonScript::AlreadyFriendsTip},
        {"", UIButtonScript::NoFriendEmailTip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Counted anew for each case, so that a refused friend is shown to cause no write of the
        // player's record.
        const int writes = PlayerWrites();
        email->SetTextAndNotify(c.typed);
        ASSERT_TRUE(Press("AddFriend"));
        // The emptiness test comes first because back() on an empty vector is undefined. The tip
        // is awaited, as some refusals need an answer from the backend.
        Settle([&] { return !ShownTips().empty() && ShownTips().back() == c.tip; });
        EXPECT_EQ(ShownTips().back(), c.tip);
        EXPECT_EQ(email->GetText(), c.typed);
        EXPECT_EQ(PlayerWrites(), writes);
    }
    for (const Friend& each : *Record()->friends) EXPECT_NE(each.playerId, playerId) << "ann befriended herself";
}

}  // namespace
}  // namespace RaidTests
