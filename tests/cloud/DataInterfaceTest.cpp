#include "cloud/DataInterface.h"

#include "engine/Log.h"
#include "support/CloudFixture.h"

namespace {

using namespace TestSupport;
using Engine::LogLevel;

using DataInterfaceTest = CloudFixture;

// emplace sets the list even when no ids follow, so FriendsJson({}) starts from an empty list and
// not from an unset one. An id of nullopt makes a friend without an id.
std::string FriendsJson(const std::vector<std::optional<std::string>>& ids) {
    PlayerData record;
    record.friends.emplace();
    for (const auto& id : ids) record.friends->push_back(Friend{"", id, std::nullopt});
    return ToJson(record);
}

TEST_F(DataInterfaceTest, IsLoadingChecksQuestsConstantsOwnRecordAndFriendsInThatOrder) {
    enum class Own { Missing, EntryWithoutRecord, Record };
    struct Case {
        const char* name;
        bool quests;
        bool constants;
        Own own;
        std::optional<std::string> ownJson;                       // with Own::Record; none: a record without friends
        std::vector<std::pair<std::string, bool>> friendEntries;  // id, entry holds a record
        bool loaded;
    };
    const std::string noFriends = R"({"coin":1})";
    const std::vector<Case> cases = {
        {"nothing yet", false, false, Own::Missing, {}, {}, false},
        {"no quest record", false, true, Own::Record, noFriends, {}, false},
        {"no constants", true, false, Own::Record, noFriends, {}, false},
        {"no own entry", true, true, Own::Missing, {}, {}, false},
        {"own entry without record", true, true, Own::EntryWithoutRecord, {}, {}, false},
        {"unset friends", true, true, Own::Record, noFriends, {}, true},
        {"empty friends", true, true, Own::Record, FriendsJson({}), {}, true},
        {"friend not arrived", true, true, Own::Record, FriendsJson({"f1"}), {}, false},
        {"friend whose path holds nothing", true, true, Own::Record, FriendsJson({"f1"}), {{"f1", false}}, true},
        {"one of two friends arrived", true, true, Own::Record, FriendsJson({"f1", "f2"}), {{"f2", true}}, false},
        {"friends without id skipped",
         true,
         true,
         Own::Record,
         FriendsJson({std::nullopt, "", "f1"}),
         {{"f1", true}},
         true},
        {"ids that are no database key skipped",
         true,
         true,
         Own::Record,
         FriendsJson({"a/b", "x.y", "f1"}),
         {{"f1", true}},
         true},
    };
    for (const Case& c : cases) {
        DataInterface::ResetForTests();
        DataInterface& data = Data();
        data.playerId = "me";
        if (c.quests) data.PlayerQuestListener("me", R"({"firebase_anchor":""})");
        if (c.constants) data.QuestConstantsListener("default_id", R"({"lunch":{"name":"Lunch"}})");
        for (const auto& [id, holds] : c.friendEntries)
            data.PlayerDataListener(id, holds ? std::optional<std::string>(R"({"coin":3})") : std::nullopt);
        if (c.own == Own::EntryWithoutRecord) data.PlayerDataListener("me", std::nullopt);
        if (c.own == Own::Record) data.PlayerDataListener("me", c.ownJson);
        EXPECT_EQ(data.isLoading(), c.loaded) << c.name;
    }
}

TEST_F(DataInterfaceTest, EachPathIsSubscribedOnceHoweverOftenTheRecordChanges) {
    const std::string bob = MakeAccount("bob@example.com");
    const std::string ann = MakeAccount("ann@example.com", "", {bob});
    SignInAs("ann@example.com");
    ASSERT_EQ(CurrentPlayer(), ann);
    ASSERT_TRUE(Data().isLoading());
    // Gives the total since the log began; the sign-in has its share in it, so the test works with
    // the difference to `changesBefore`.
    auto countChanges = [&] {
        int count = 0;
        for (const Engine::LogLine& line : logs.Lines()) count += line.text == "value changed " + ann;
        return count;
    };
    const int changesBefore = countChanges();
    for (int coin = 1; coin <= 3; ++coin) {
        std::shared_ptr<PlayerData> record = Data().GetPlayerData();
        ASSERT_TRUE(record);
        record->coin = coin;
        Data().SetPlayerData(ann, record);
        Settle();
    }
    // Both paths are already watched, so these calls must change nothing. A new subscription to
    // Ann's path would deliver the current value and raise the difference from 3 to 4.
    Data().SetPlayerDataListener(ann);
    Data().SetPlayerDataListener(bob);
    Settle();
    EXPECT_EQ(countChanges() - changesBefore, 3) << "one notification per change";
    for (const auto& [path, count] : backend->subscribes) EXPECT_EQ(count, 1) << path;
    EXPECT_EQ(backend->subscribes.count("PlayerData/" + bob), 1u);
    EXPECT_EQ(Data().GetPlayerData()->coin, 3);
}

TEST_F(DataInterfaceTest, AddFriendsWritesOnlyANewFriend) {
    const std::string bob = MakeAccount("bob@example.com");
    const std::string carl = MakeAccount("carl@example.com");
    const std::string ann = MakeAccount("ann@example.com", "", {bob});
    SignInAs("ann@example.com");
    const std::string own = "PlayerData/" + ann;

    struct Case {
        const char* name;
        Records::Text friendId;
        Records::Text playerId;
        bool writes;
        std::vector<std::string> lines;
        FriendAdded outcome;
    };
    const std::vector<Case> cases = {
        {"nobody found", std::nullopt, ann, false, {}, FriendAdded::NotFound},
        {"no such player cached", carl, std::string("nobody"), false, {"player id is null"}, FriendAdded::NoRecord},
        {"unset player", carl, std::nullopt, false, {"player id is null"}, FriendAdded::NoRecord},
        {"oneself",
         ann,
         ann,
         false,
         {"player " + ann + " cannot befriend themselves; nothing is written"},
         FriendAdded::Self},
        {"already a friend", bob, ann, false, {"player id = " + ann, "write player data"}, FriendAdded::AlreadyFriends},
        {"a new friend", carl, ann, true, {"player id = " + ann, "write player data"}, FriendAdded::Added},
    };
    for (const Case& c : cases) {
        logs.Clear();
        const int before = backend->SetsTo(own);
        EXPECT_EQ(Data().AddFriends(c.friendId, c.playerId, "pal@example.com"), c.outcome) << c.name;
        EXPECT_EQ(backend->SetsTo(own) - before, c.writes ? 1 : 0) << c.name;
        EXPECT_EQ(InfoLines(), c.lines) << c.name;
        Settle();
    }
    const std::shared_ptr<PlayerData> stored = StoredPlayer(ann);
    ASSERT_TRUE(stored && stored->friends);
    EXPECT_EQ(stored->friends->back().playerName, "pal@example.com");
    EXPECT_EQ(stored->friends->back().playerId, carl);
    EXPECT_EQ(stored->friends->back().PPURL.value_or(""), "");
    EXPECT_TRUE(Data().playerDataDict.count(carl)) << "the written record subscribes the new friend";
}

TEST_F(DataInterfaceTest, AfterASwitchThePreviousPlayersQuestNotificationsAreIgnored) {
    const std::string ann = MakeAccount("ann@example.com");
    const std::string bob = MakeAccount("bob@example.com");
    SignInAs("ann@example.com");
    ASSERT_TRUE(Data().isLoading());

    FirebaseUtils::SignOut();
    local->SignIn("bob@example.com", password, {});
    Settle();
    DataInterface::RefreshDataInterface(bob);
    EXPECT_FALSE(Data().playerQuestData);
    Data().PlayerQuestListener(ann, R"({"firebase_anchor":"late"})");
    EXPECT_FALSE(Data().playerQuestData) << "Ann's notification replaced Bob's quest data";
    EXPECT_FALSE(Data().isLoading());
    Settle();
    ASSERT_TRUE(Data().playerQuestData);
    EXPECT_EQ(Data().playerQuestData->firebase_anchor, "");
    EXPECT_TRUE(Data().isLoading());
    ASSERT_TRUE(Data().GetPlayerData());
    EXPECT_EQ(Data().GetPlayerData()->playerId, bob) << "an unset id means the current player";

    // Back to Ann in the same run: her paths are subscribed anew, for her, and loading ends
    // with what is stored (a notification handed in by hand meanwhile counts for nothing).
    FirebaseUtils::SignOut();
    local->SignIn("ann@example.com", password, {});
    Settle();
    DataInterface::RefreshDataInterface(ann);
    Settle();
    ASSERT_TRUE(Data().playerQuestData);
    EXPECT_EQ(Data().playerQuestData->firebase_anchor, "");
    EXPECT_TRUE(Data().isLoading());
    EXPECT_EQ(backend->subscribes["PlayerQuestData/" + ann], 2);
}

// Bo's subscription to his friend Ann's record shows it without its private part (friends,
// menu, energy): none of that view may be Ann's own when she signs in next on this device,
// nor may Ann's whole record stay readable to Bo after she signed out.
TEST_F(DataInterfaceTest, EachAccountCachesOnlyWhatItMayReadAndSavesKeepTheRest) {
    const std::string carl = MakeAccount("carl@example.com");
    const std::string dan = MakeAccount("dan@example.com");
    const std::string ann = MakeAccount("ann@example.com", "", {carl});
    const std::string bo = MakeAccount("bo@example.com", "", {ann});
    SignInAs("ann@example.com");
    std::shared_ptr<PlayerData> own = Data().GetPlayerData();
    ASSERT_TRUE(own);
    own->energy = 7;
    own->menu =
        Menu{std::vector<Revenge>{Revenge{"Bo", bo, Now}}, Inbox{1, std::vector<UnreadMessages>{{"raided", ""}}}};
    Data().SetPlayerData(ann, own);
    Settle();

    FirebaseUtils::SignOut();
    EXPECT_TRUE(Data().playerDataDict.empty());
    EXPECT_FALSE(Data().playerId);
    EXPECT_FALSE(Data().playerQuestData);
    SignInAs("bo@example.com");
    ASSERT_TRUE(Data().isLoading());
    const std::shared_ptr<PlayerData> annAsFriend = Data().GetPlayerData(ann);
    ASSERT_TRUE(annAsFriend);
    EXPECT_FALSE(annAsFriend->menu) << "Ann's own view stayed readable to Bo";
    EXPECT_EQ(annAsFriend->energy, 0);

    FirebaseUtils::SignOut();
    SignInAs("ann@example.com");
    ASSERT_TRUE(Data().isLoading());
    const std::shared_ptr<PlayerData> mine = Data().GetPlayerData();
    ASSERT_TRUE(mine);
    EXPECT_TRUE(mine->menu) << "Ann's cache holds Bo's view of her record";
    EXPECT_EQ(mine->energy, 7);
    Data().AddFriends(dan, ann, "dan@example.com");
    Settle();
    const std::shared_ptr<PlayerData> stored = StoredPlayer(ann);
    ASSERT_TRUE(stored && stored->friends);
    std::vector<std::string> friendIds;
    for (const Friend& each : *stored->friends) friendIds.push_back(each.playerId.value_or(""));
    EXPECT_NE(std::find(friendIds.begin(), friendIds.end(), carl), friendIds.end());
    EXPECT_NE(std::find(friendIds.begin(), friendIds.end(), dan), friendIds.end());
    EXPECT_EQ(stored->energy, 7);
    EXPECT_EQ(stored->menu, own->menu);
}

// The parameter is the number of accounts that share the searched player name.
struct FriendSearchTest : CloudFixture, testing::WithParamInterface<int> {};

TEST_P(FriendSearchTest, TakesTheLastMatchInKeyOrderAndWritesNothingWithoutOne) {
    const int pals = GetParam();
    std::vector<std::string> palIds;
    for (int i = 0; i < pals; ++i)
        palIds.push_back(MakeAccount("pal" + std::to_string(i) + "@example.com", "pal@example.com"));
    const std::string ann = MakeAccount("ann@example.com");
    SignInAs("ann@example.com");
    const int before = backend->SetsTo("PlayerData/" + ann);
    Data().InviteFriendsByEmail("pal@example.com");
    Settle();
    const std::shared_ptr<PlayerData> stored = StoredPlayer(ann);
    ASSERT_TRUE(stored);
    const std::vector<Friend> friends = stored->friends.value_or(std::vector<Friend>{});
    const auto pal =
        std::find_if(friends.begin(), friends.end(), [](const Friend& f) { return f.playerName == "pal@example.com"; });
    if (pals == 0) {
        EXPECT_EQ(backend->SetsTo("PlayerData/" + ann), before) << "a search that found nobody wrote";
        EXPECT_EQ(pal, friends.end());
        return;
    }
    EXPECT_EQ(backend->SetsTo("PlayerData/" + ann), before + 1);
    ASSERT_NE(pal, friends.end());
    EXPECT_EQ(pal->playerId, *std::max_element(palIds.begin(), palIds.end()));
    EXPECT_EQ(std::count_if(friends.begin(), friends.end(),
                            [](const Friend& f) { return f.playerName == "pal@example.com"; }),
              1);
}

INSTANTIATE_TEST_SUITE_P(Matches, FriendSearchTest, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Matches";
                         });

}  // namespace
