// A player added as a friend finds a message in their inbox, written by the core.
#include "core/FriendNotice.h"

#include "CoreFixture.h"

namespace {

using Core::Identity;
using Core::Json;

// u1 and u2 have records; u9 has none.
struct FriendNotices : CoreFixture {
    Identity u1 = Identity::User("u1");

    void SetUp() override {
        CoreFixture::SetUp();
        // "house" is on the list from the start, so tests that send it again expect no message for
        // it.
        AdminSet("PlayerData/u1", R"({"playerName":"Ann","playerId":"u1","friends":[{"playerId":"house"}]})");
        // One old message and a count of 0, so a new notice shows both as the first text and as a
        // count of 1.
        AdminSet("PlayerData/u2", R"({"playerName":"Bo","playerId":"u2","menu":{"inbox":{"unreadCount":0,)"
                                  R"("unreadMessages":[{"message":"old"}]}}})");
    }
    // A path with nothing stored reads as JSON null, so callers need no separate check for a
    // missing value.
    Json Stored(const std::string& path) { return Json::parse(AdminGet(path).value_or("null")); }
    // The texts in stored order, with a new notice expected in front. A player without an inbox,
    // such as u1 here, gives an empty list.
    std::vector<std::string> Messages(const std::string& id) {
        std::vector<std::string> texts;
        const Json inbox = Stored("PlayerData/" + id + "/menu/inbox/unreadMessages");
        if (inbox.is_array())
            for (const Json& m : inbox) texts.push_back(m.value("message", ""));
        return texts;
    }
};

TEST_F(FriendNotices, TheAddedPlayerIsToldOnceAndNobodyElse) {
    Recorder heard;
    ASSERT_TRUE(core->Subscribe(Identity::User("u2"), "PlayerData/u2", heard.Callback()).Ok());
    // Subscribing may already have delivered the current record, so changes are counted from here.
    const size_t first = heard.values.size();
    const char* befriended =
        R"({"playerName":"Ann","playerId":"u1","friends":[{"playerId":"house"},{"playerName":"Bo","playerId":"u2"}]})";
    ASSERT_TRUE(core->Set(u1, "PlayerData/u1", befriended).Ok());
    EXPECT_EQ(Messages("u2"), (std::vector<std::string>{"Ann added you as a friend", "old"}));
    EXPECT_EQ(Stored("PlayerData/u2/menu/inbox/unreadCount"), 1);
    // One call, not two: the message and the raised count arrive as a single change.
    EXPECT_EQ(heard.values.size(), first + 1) << "the added player's game hears of it";
    // Saving the record again, friends unchanged, tells nobody again.
    ASSERT_TRUE(core->Set(u1, "PlayerData/u1", befriended).Ok());
    EXPECT_EQ(Messages("u2").size(), 2u);
    EXPECT_TRUE(Messages("u1").empty());
}

// The list holds one friend already there, the writer and an id without a record, so none of the
// three may lead to a message.
TEST_F(FriendNotices, NoMessageForOneselfOrAPlayerWithoutARecord) {
    ASSERT_TRUE(
        core->Set(u1, "PlayerData/u1/friends", R"([{"playerId":"house"},{"playerId":"u1"},{"playerId":"u9"}])").Ok());
    EXPECT_TRUE(Messages("u1").empty());
    EXPECT_FALSE(AdminGet("PlayerData/u9")) << "a record was made for nobody";
    // Only the list is written, without a playerName, so the "Ann" in the message has to come from
    // the stored record.
    ASSERT_TRUE(core->Set(u1, "PlayerData/u1/friends", R"([{"playerId":"house"},{"playerId":"u2"}])").Ok());
    EXPECT_EQ(Messages("u2").front(), "Ann added you as a friend");
}

// Both decoys name u2, so a plain text search for "friends" would wrongly send a message.
TEST_F(FriendNotices, OnlyTheRecordsOwnFriendsListCounts) {
    // "friends" elsewhere in the record: in a text, in a nested object.
    ASSERT_TRUE(core->Set(u1, "PlayerData/u1",
                          R"({"playerName":"Ann","playerId":"u1","note":"\"friends\":[{\"playerId\":\"u2\"}]",)"
                          R"("menu":{"friends":[{"playerId":"u2"}]},"friends":[{"playerId":"house"}]})")
                    .Ok());
    EXPECT_EQ(Messages("u2").size(), 1u);
    // One element of the list written on its own.
    ASSERT_TRUE(core->Set(u1, "PlayerData/u1/friends/0", R"({"playerId":"u2"})").Ok());
    // The value written is a single object that replaces "house", so the addition shows only when
    // the whole list before and after is compared.
    EXPECT_EQ(Messages("u2").front(), "Ann added you as a friend");
}

TEST_F(FriendNotices, AFriendAlreadyOnTheStoredListIsNotToldAgain) {
    // Put on the list below a large record (so logged beside its row), then the whole record saved.
    const std::string pad(2000, 'x');
    // This replaces the whole record and so drops its friends list, which the next line stores
    // separately.
    AdminSet("PlayerData/u1", R"({"playerName":"Ann","playerId":"u1","pad":")" + pad + R"("})");
    AdminSet("PlayerData/u1/friends", R"([{"playerId":"house"},{"playerId":"u2"}])");
    AdminSet("PlayerData/u1/coin", "5");
    ASSERT_TRUE(core->Set(u1, "PlayerData/u1",
                          R"({"playerName":"Ann","playerId":"u1","coin":6,)"
                          R"("friends":[{"playerId":"house"},{"playerId":"u2"}]})")
                    .Ok());
    // A count of 1 also shows that the admin's write of the list sent no notice.
    EXPECT_EQ(Messages("u2").size(), 1u) << "only the old message";
    // The same list written again with other spacing in it still adds nobody.
    ASSERT_TRUE(core->Set(u1, "PlayerData/u1", R"({ "friends" : [ {"playerId":"house"} , {"playerId":"u2"} ] })").Ok());
    // The ids are what counts: the text of the list differs from the stored one, yet no id in it
    // is new.
    EXPECT_EQ(Messages("u2").size(), 1u);
}

// The record as u1 saves it, without Bo and with him.
struct StoredFriends : FriendNotices {
    const std::string alone = R"({"playerName":"Ann","friends":[{"playerId":"house"}]})";
    const std::string withBo = R"({"playerName":"Ann","friends":[{"playerId":"house"},{"playerId":"u2"}]})";
};

// Compared with u1's own last save, u2 would look new. Compared with what is stored by then, u2 is
// already on the list.
TEST_F(StoredFriends, TheListComparedIsTheOneStoredAfterAnotherWritersChange) {
    ASSERT_TRUE(core->Set(u1, "PlayerData/u1", alone).Ok());
    AdminSet("PlayerData/u1", withBo);  // Bo was put on the list by someone else
    ASSERT_TRUE(core->Set(u1, "PlayerData/u1", withBo).Ok());
    EXPECT_EQ(Messages("u2").size(), 1u) << "only the old message";
}

TEST_F(StoredFriends, TheListComparedIsTheOneStoredBeforeAWriteRolledBack) {
    ASSERT_TRUE(core->Set(u1, "PlayerData/u1", alone).Ok());
    // The second write, to a record that is not u1's, makes the group fail, and the first is
    // undone with it. The stored list is then still the one without Bo, so saving him again has to
    // count as adding him.
    const auto results =
        core->SetAtomic({Core::GroupWrite{u1, core->PrepareSet("PlayerData/u1", withBo), std::nullopt, false},
                         Core::GroupWrite{u1, core->PrepareSet("PlayerData/u9", "1"), std::nullopt, false}});
    ASSERT_FALSE(results[0].Ok());
    ASSERT_TRUE(core->Set(u1, "PlayerData/u1", withBo).Ok());
    EXPECT_EQ(Messages("u2").front(), "Ann added you as a friend");
}

TEST(FriendNotice, TheFriendsAddedAreTheNewIdsOnceEachAndNeverOneself) {
    const Json before = Json::parse(R"({"friends":[{"playerId":"a"},{"playerId":""}]})");
    const Json after = Json::parse(R"({"friends":[{"playerId":"a"},{"playerId":"b"},{"playerId":"me"},)"
                                   R"({"playerId":"b"},{"playerName":"x"},7,{"playerId":"c"}]})");
    // "a" was there before, "me" is the writer, the second "b" is a repeat, and the entry without
    // an id and the 7 name nobody. That leaves b and c, in list order.
    EXPECT_EQ(Core::FriendsAdded(before, after, "me"), (std::vector<std::string>{"b", "c"}));
    // With no record before, each id counts as new, so "a" joins them.
    EXPECT_EQ(Core::FriendsAdded(Json(), after, "me"), (std::vector<std::string>{"a", "b", "c"}));
    // Removing friends adds nobody, and the empty id in `before` is not taken for a player.
    EXPECT_TRUE(Core::FriendsAdded(after, before, "me").empty());
    EXPECT_EQ(Core::FriendNoticeText(""), "A player added you as a friend");
}

}  // namespace
