// What a raid leaves its victim in the game: the inbox with its unread counts, and the attack
// window's revenge page, whose rows raid the raider back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "RaidFixture.h"
#include "common/BuildingConfig.h"
#include "raid/InboxWnd.h"
#include "raid/RevengeLst.h"
#include "raid/RevengeLstPfb.h"
#include "support/CaseName.h"

namespace RaidTests {
namespace {

// Fixture for a raid's victim, where ann is the one hit. Notices reach her in two ways:
// BobRaidsAnn sends a real hit through the backend, which writes the notice itself, while Menu
// puts chosen lists straight into her record. The reading helpers look nodes up by path, so they
// depend on the names in the canvas tree.
class RaidNoticesTest : public RaidScene {
protected:
    // The rows of a list under the canvas, as the texts of their child `text`.
    std::vector<std::string> Rows(const std::string& list, const char* text) {
        // A list that is not found gives the same empty result as a list without rows, so a wrong
        // path passes a test that expects no rows.
        std::vector<std::string> rows;
        Engine::Node* node = runtime.FindByPath("GameRoot/Canvas/" + list, true);
        for (int i = 0; node && i < node->ChildCount(); ++i) {
            // A rebuilt list keeps its destroyed rows as children until the frame ends; counting
            // them would mix old texts with new ones.
            if (node->Child(i)->IsDestroyed()) continue;
            rows.push_back(node->Child(i)->FindChild(text)->GetComponent<Engine::Text>()->text);
        }
        return rows;
    }
    std::vector<bool> NewMarks() {
        // Walks the inbox list in the same order as Rows and skips the same destroyed children, so
        // mark i belongs to message i.
        std::vector<bool> marks;
        Engine::Node* node = runtime.FindByPath("GameRoot/Canvas/InboxWnd/Board/ListCtt", true);
        for (int i = 0; node && i < node->ChildCount(); ++i)
            if (!node->Child(i)->IsDestroyed()) marks.push_back(node->Child(i)->FindChild("New")->ActiveSelf());
        return marks;
    }
    bool Shown(const std::string& path) {
        Engine::Node* node = runtime.FindByPath(path, true);
        // A node counts as shown only when its parents are active too; a path without a node
        // counts as hidden.
        return node && node->ActiveInHierarchy();
    }

    // Bob, who has ann on his friends list, hits her first building through the backend, as
    // his own game would, with a charge he has just won.
    std::string BobRaidsAnn(const std::string& bob) {
        // The write has to come from Bob's account, because the backend judges a hit by who sends
        // it.
        SignInOnBackend("bob@example.com");
        // The backend takes the charge with the hit, so each call needs a fresh one; a test may
        // then call this twice.
        local->Set("PlayerData/" + bob + "/charge", "1");
        auto victim = FromJson<PlayerData>(*Stored("PlayerData/" + playerId));
        // The building is damaged first and the hit priced at the new brokenness: ann's first hit
        // is priced at 1 and moves 25 coins, the second at 2 and moves 40.
        const int32_t brokenness = ++victim.record->areas->at(0).buildings->at(0).brokenness;
        const auto rows = Common::ParseBuildingConfig(TestSupport::TestBuildingConfigXml()).rows;
        // The backend must arrive at the same sum, so the rest is cut to whole coins and never
        // falls below zero: 2000 - 25 leaves 1975, and 1975 - 40 leaves 1935.
        victim.record->coin =
            std::max(0.0, std::trunc(victim.record->coin - *Common::RaidHitCoins(rows, 0, 0, brokenness)));
        std::optional<Cloud::BackendStatus> hit;
        // The callback holds a reference to the local `hit`, so its answer has to be delivered
        // before this method returns; the wait and RunPending below see to that.
        local->Set("PlayerData/" + playerId, ToJson(*victim.record), [&](const Cloud::BackendStatus& s) { hit = s; });
        local->WaitForIdle();
        runtime.Completions().RunPending();
        EXPECT_TRUE(hit && hit->Ok()) << (hit ? hit->error : "no answer");
        // The running game is ann's, so the session is hers again before Settle lets the game
        // catch up with the changed record.
        SignInOnBackend(annEmail);
        Settle();
        return bob;
    }

    // Replaces the whole menu of ann's record, saves it and lets the game take it in. Both lists
    // are given newest first, and `unread` is independent of the number of messages.
    void Menu(std::vector<Revenge> revenge, std::vector<std::string> messages, int32_t unread) {
        Inbox inbox;
        inbox.unreadCount = unread;
        inbox.unreadMessages.emplace();
        for (const std::string& text : messages) inbox.unreadMessages->push_back(UnreadMessages{text, ""});
        // Inside this method the plain name Menu means the method itself, so the record type needs
        // the leading colons.
        Record()->menu = ::Menu{std::move(revenge), inbox};
        FirebaseController::instance().UpdateFirebaseData();
        Settle();
    }
};

TEST_F(RaidNoticesTest, AFriendsRaidReachesTheRunningGamesInboxAndIsReadWhenShown) {
    const std::string bob = MakeAccount("bob@example.com", "Bo", {playerId});
    SignInOnBackend(annEmail);
    Settle();
    // Bob's befriending was told first; ann reads it.
    ASSERT_TRUE(Press("OpenPlayerInfoWnd"));
    ASSERT_TRUE(Press("OpenInboxWnd"));
    // Three frames of 0.05 s, two from the loop and one after it, let the opened window fill its
    // list before the rows are read.
    Run(0.1f);
    EXPECT_EQ(Rows("InboxWnd/Board/ListCtt", "TxtMessage"), std::vector<std::string>{"Bo added you as a friend"});
    ASSERT_TRUE(Press("CloseInboxWnd"));
    ASSERT_TRUE(Press("ClosePlayerInfoWnd"));
    Settle();
    // The count has to be back at zero here, or the badge checked below would not stand at 1 after
    // a single raid.
    ASSERT_EQ(Stored().menu->inbox->unreadCount, 0);
    const std::string told = "Bo added you as a friend";
    // Both raids hit the same building: brokenness 1 costs a tenth of 250, which is 25 coins, and
    // brokenness 2 costs 40.
    const std::string first = "Bo raided your village and took 25 coins",
                      second = "Bo raided your village and took 40 coins";
    BobRaidsAnn(bob);
    EXPECT_TRUE(Shown("GameRoot/Canvas/MainCity/BtnProfile/UnreadBadge"));
    EXPECT_EQ(
        runtime.FindByPath("GameRoot/Canvas/MainCity/BtnProfile/UnreadBadge/Count")->GetComponent<Engine::Text>()->text,
        "1");
    ASSERT_TRUE(Press("OpenPlayerInfoWnd"));
    ASSERT_TRUE(Press("OpenInboxWnd"));
    Run(0.1f);
    EXPECT_EQ(Rows("InboxWnd/Board/ListCtt", "TxtMessage"), (std::vector<std::string>{first, told}));
    // One message was unread when the window opened, so only the top row is marked, although the
    // stored count is already back to zero.
    EXPECT_EQ(NewMarks(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(Shown("GameRoot/Canvas/InboxWnd/Board/Empty"));
    EXPECT_EQ(Stored().menu->inbox->unreadCount, 0) << "shown is read";
    EXPECT_FALSE(Shown("GameRoot/Canvas/MainCity/BtnProfile/UnreadBadge"));

    // Another raid while the inbox is open comes in on top, both marked new for this look.
    BobRaidsAnn(bob);
    Run(0.1f);
    EXPECT_EQ(Rows("InboxWnd/Board/ListCtt", "TxtMessage"), (std::vector<std::string>{second, first, told}));
    EXPECT_EQ(NewMarks(), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(Stored().menu->inbox->unreadCount, 0);
    ASSERT_TRUE(Press("CloseInboxWnd"));
    ASSERT_TRUE(Press("OpenInboxWnd"));
    Run(0.1f);
    EXPECT_EQ(NewMarks(), (std::vector<bool>{false, false, false})) << "read before";
}

TEST_F(RaidNoticesTest, TheInboxMarksOnlyTheUnreadMessagesNew) {
    // An unread count of 2 over three messages marks the first two rows, since the newest come
    // first.
    Menu({}, {"newest", "middle", "oldest"}, 2);
    ASSERT_TRUE(Press("OpenPlayerInfoWnd"));
    ASSERT_TRUE(Press("OpenInboxWnd"));
    Run(0.1f);
    EXPECT_EQ(Rows("InboxWnd/Board/ListCtt", "TxtMessage"), (std::vector<std::string>{"newest", "middle", "oldest"}));
    EXPECT_EQ(NewMarks(), (std::vector<bool>{true, true, false}));
    // The inbox is still open here: it has to follow the record, drop its rows and show the empty
    // notice without being reopened.
    Menu({}, {}, 0);
    Run(0.1f);
    EXPECT_TRUE(Rows("InboxWnd/Board/ListCtt", "TxtMessage").empty());
    EXPECT_TRUE(Shown("GameRoot/Canvas/InboxWnd/Board/Empty"));
}

TEST_F(RaidNoticesTest, TheListsShowTheNewestThatFit) {
    std::vector<std::string> messages;
    std::vector<Revenge> raiders;
    // Nine entries are more than either list shows: the inbox stops at seven rows and the revenge
    // page at five, both counted from the newest, entry 0.
    for (int i = 0; i < 9; ++i) {
        messages.push_back("m" + std::to_string(i));
        raiders.push_back(Revenge{"r" + std::to_string(i), "id" + std::to_string(i), Now});
    }
    Menu(raiders, messages, 0);
    ASSERT_TRUE(Press("OpenPlayerInfoWnd"));
    ASSERT_TRUE(Press("OpenInboxWnd"));
    Run(0.1f);
    EXPECT_EQ(Rows("InboxWnd/Board/ListCtt", "TxtMessage"),
              (std::vector<std::string>{"m0", "m1", "m2", "m3", "m4", "m5", "m6"}));
    ASSERT_TRUE(Press("CloseInboxWnd"));
    ASSERT_TRUE(Press("ClosePlayerInfoWnd"));
    ASSERT_TRUE(Press("OpenAttackerWnd"));
    ASSERT_TRUE(Press("ShowRevengeTab"));
    Run(0.1f);
    EXPECT_EQ(Rows("BeAttackFriendWnd/Board/RevengePage/ListCtt", "TxtName"),
              (std::vector<std::string>{"r0", "r1", "r2", "r3", "r4"}));
}

TEST_F(RaidNoticesTest, TheRevengePageListsTheRaidersLatestFirstAndFollowsTheList) {
    // The ages are chosen to give whole units: 300 s is 5 minutes and 7200 s is 2 hours.
    Menu({Revenge{"Bo", "b1", Now - 300}, Revenge{"", "c1", Now - 7200}}, {}, 0);
    ASSERT_TRUE(Press("OpenAttackerWnd"));
    ASSERT_TRUE(Press("ShowRevengeTab"));
    Run(0.1f);
    EXPECT_FALSE(Shown("GameRoot/Canvas/BeAttackFriendWnd/Board/ListCtt"));
    EXPECT_EQ(Rows("BeAttackFriendWnd/Board/RevengePage/ListCtt", "TxtName"),
              (std::vector<std::string>{"Bo", "A friend"}));
    EXPECT_EQ(Rows("BeAttackFriendWnd/Board/RevengePage/ListCtt", "TxtWhen"),
              (std::vector<std::string>{"raided you 5 minutes ago", "raided you 2 hours ago"}));
    // The page is open while the list changes. The raider c1 now comes first with a new time, and
    // the rows are replaced rather than added to.
    Menu({Revenge{"Cy", "c1", Now}, Revenge{"Bo", "b1", Now - 300}}, {}, 0);
    Run(0.1f);
    EXPECT_EQ(Rows("BeAttackFriendWnd/Board/RevengePage/ListCtt", "TxtName"), (std::vector<std::string>{"Cy", "Bo"}));
    ASSERT_TRUE(Press("ShowFriendsTab"));
    EXPECT_TRUE(Shown("GameRoot/Canvas/BeAttackFriendWnd/Board/ListCtt"));
    EXPECT_FALSE(Shown("GameRoot/Canvas/BeAttackFriendWnd/Board/RevengePage"));
}

// The rules let a player raid only their friends: a raider who is none becomes one, and the
// raid starts once their village has arrived.
TEST_F(RaidNoticesTest, StrikingBackAtARaiderBefriendsThemThenRaidsThem) {
    // The friendship runs one way: Bob lists ann, which lets him raid her, but she does not list
    // him yet.
    const std::string bob = MakeAccount("bob@example.com", "Bo", {playerId});
    BobRaidsAnn(bob);
    ASSERT_TRUE(Press("OpenAttackerWnd"));
    ASSERT_TRUE(Press("ShowRevengeTab"));
    Run(0.1f);
    ASSERT_TRUE(Press("BtnRevenge"));
    // Tips are listed oldest first, so the last one is what this press raised while the
    // befriending is under way.
    EXPECT_EQ(ShownTips().back(), RevengeLst::WaitTip);
    Run(3);
    // The friends list may be absent from a record, so it is checked before it is read.
    ASSERT_TRUE(Record()->friends);
    EXPECT_EQ(Record()->friends->back().playerId, bob);
    EXPECT_EQ(Record()->friends->back().playerName, "Bo");
    EXPECT_TRUE(root->IsInFriendMode);
    EXPECT_EQ(root->friendDt->playerId, bob);
    EXPECT_FALSE(root->attackFriendWnd->GetNode()->ActiveSelf());
}

TEST_F(RaidNoticesTest, StrikingBackAtAFriendRaidsAtOnce) {
    const std::string cy = MakeFriend("cy@example.com");
    Menu({Revenge{"Cy", cy, Now}}, {}, 0);
    // The count is kept to show later that a raider who is already a friend is not added a second
    // time.
    const size_t friends = Record()->friends->size();
    ASSERT_TRUE(Press("OpenAttackerWnd"));
    ASSERT_TRUE(Press("ShowRevengeTab"));
    Run(0.1f);
    // An unchanged number of tips after the press means that no waiting tip was raised.
    const size_t tips = ShownTips().size();
    ASSERT_TRUE(Press("BtnRevenge"));
    EXPECT_EQ(ShownTips().size(), tips);
    Run(3);
    EXPECT_TRUE(root->IsInFriendMode);
    EXPECT_EQ(Record()->friends->size(), friends);
}

// An age and the words expected for it; a negative age stands for a raid stamped later than the
// clock reads.
struct AgoCase {
    int64_t secondsAgo;
    const char* text;
};
// GoogleTest finds this through the argument's namespace, so it has to stay beside AgoCase; a
// value then prints as "59 s".
void PrintTo(const AgoCase& c, std::ostream* out) { *out << c.secondsAgo << " s"; }

class RevengeAgo : public testing::TestWithParam<AgoCase> {};

TEST_P(RevengeAgo, SaysHowLongAgoInWholeUnits) {
    // The raid's time comes first and the current time second; 1000 is an arbitrary start, as only
    // the difference counts.
    EXPECT_EQ(RevengeLstPfb::Ago(1000, 1000 + GetParam().secondsAgo), GetParam().text);
}

// The cases sit on both sides of each change of unit, and fractions are dropped: 3599 s is 59
// minutes, not an hour, and 86399 s is 23 hours. Exactly one takes the singular, and days are the
// largest unit tried.
INSTANTIATE_TEST_SUITE_P(Cases, RevengeAgo,
                         testing::Values(AgoCase{-30, "just now"}, AgoCase{59, "just now"}, AgoCase{60, "1 minute ago"},
                                         AgoCase{3599, "59 minutes ago"}, AgoCase{3600, "1 hour ago"},
                                         AgoCase{86399, "23 hours ago"}, AgoCase{86400, "1 day ago"},
                                         AgoCase{10 * 86400, "10 days ago"}),
                         TestSupport::PrintedName());

}  // namespace
}  // namespace RaidTests
