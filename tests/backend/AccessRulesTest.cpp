/*
 * Checks who may read, watch, write and query which paths of the database, by calling the core as
 * different identities. Each test starts from records written with admin rights, acts as a player,
 * a reviewer or nobody, and then looks at the status, at what a subscriber was sent and at what is
 * stored. Much of it concerns raids, where a player writes into a friend's record: such a write
 * has to amount to exactly one hit, costs the raider a charge and leaves the fields the raider
 * cannot read as they were.
 */
#include "CoreFixture.h"

#include "core/AccessRules.h"
#include "support/CaseName.h"

namespace {

using Core::Identity;

// u1 has u2 as a friend; u3 is a stranger to both.
struct AccessRules : CoreFixture {
    Identity u1 = Identity::User("u1");
    Identity u2 = Identity::User("u2");
    Identity u3 = Identity::User("u3");
    // The raid tests edit this record as text, so its key order and spacing matter: a fragment to
    // replace has to match it character for character. Slot 0 is level 1 and intact, slot 1 is
    // level 2 with brokenness 1.
    const std::string friendRecord =
        R"({"areas":[{"buildings":[{"level":1,"brokenness":0},{"level":2,"brokenness":1}]}],)"
        R"("coin":100,"playerName":"b@x.y","playerId":"u2","shield":2,"friends":[{"playerId":"u9"}]})";

    void SetUp() override {
        CoreFixture::SetUp();
        // Friendship is stored on one side only: u1 lists u2, while u2's own list names just u9.
        // That lets the cases tell "my friend" from "someone who has me as a friend".
        AdminSet("PlayerData/u1", R"({"coin":10,"playerId":"u1","friends":[{"playerName":"b@x.y","playerId":"u2"}]})");
        AdminSet("PlayerData/u2", friendRecord);
        AdminSet("PlayerData/u3", R"({"coin":1})");
        AdminSet("PlayerQuestData/u2", R"({"firebase_anchor":"x"})");
        AdminSet("QuestConstants/default_id", R"({"breakfast":{"name":"B"}})");
        AdminSet("Version", R"("0.1.0")");
    }

    // Builds the record a raider would write: the stored one with the first occurrence of a
    // fragment swapped. A fragment that is not in the record makes replace throw
    // std::out_of_range, so a mistyped case fails loudly and does not write the record unchanged.
    std::string Raid(const std::string& from, const std::string& to) {
        std::string text = friendRecord;
        text.replace(text.find(from), from.size(), to);
        return text;
    }
};

struct ReadCase {
    const char* who;  // "u1", "anon", "reviewer"
    const char* path;
    bool allowed;
};
// GoogleTest finds this through argument-dependent lookup and prints the case with it, instead of
// the bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.who << " reads " << c.path; }

// Names other than the two special ones are taken as user ids. The reviewer is r1, for whom SetUp
// stores no record, so what it may read comes from the role and not from owning the data.
Identity Who(const std::string& name) {
    if (name == "anon") return Identity::Anonymous();
    if (name == "reviewer") return Identity{"r1", false, true};
    return Identity::User(name);
}

class AccessRulesRead : public AccessRules, public testing::WithParamInterface<ReadCase> {};

TEST_P(AccessRulesRead, FollowsTheRules) {
    const auto& c = GetParam();
    auto read = core->Get(Who(c.who), c.path);
    EXPECT_EQ(read.Ok(), c.allowed) << c.who << " " << c.path << ": " << read.error;
    Recorder recorder;
    // A subscription delivers the same data as a read, so it has to get the same verdict;
    // otherwise a refused path could still be watched.
    EXPECT_EQ(core->Subscribe(Who(c.who), c.path, recorder.Callback()).Ok(), c.allowed);
}

// The verdict is about permission, not about existence: SetUp writes nothing at u1's device token
// or activity, and reading them is still accepted. The rights also depend on depth. A reviewer is
// refused u2's whole player record and its coins but may read the name inside it, and the parent
// of all players is closed even to someone who may read single records below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccessRulesRead,
    testing::Values(ReadCase{"u1", "PlayerData/u1", true}, ReadCase{"u1", "PlayerData/u1/coin", true},
                    ReadCase{"u1", "PlayerData/u2", true},   // a friend
                    ReadCase{"u1", "PlayerData/u3", false},  // a stranger
                    ReadCase{"u2", "PlayerData/u1", false},  // friendship is one-way
                    ReadCase{"u1", "PlayerData", false},     // nobody reads every player
                    ReadCase{"u1", "PlayerQuestData/u1", true}, ReadCase{"u1", "PlayerQuestData/u2", false},
                    ReadCase{"reviewer", "PlayerQuestData/u2", true}, ReadCase{"reviewer", "PlayerQuestData", true},
                    ReadCase{"reviewer", "PlayerData/u2", false},
                    ReadCase{"reviewer", "PlayerData/u2/playerName", true},  // to address the player
                    ReadCase{"reviewer", "PlayerData/u2/coin", false},
                    ReadCase{"u1", "QuestConstants/default_id", true},
                    ReadCase{"anon", "QuestConstants/default_id", false}, ReadCase{"anon", "Version", true},
                    ReadCase{"anon", "PlayerData/u1", false}, ReadCase{"u1", "PlayerDeviceToken/u1", true},
                    ReadCase{"u1", "PlayerDeviceToken/u2", false}, ReadCase{"u1", "Activities/u11700000000", true},
                    ReadCase{"u1", "Other/u1", false}),
    TestSupport::PrintedName());

struct WriteCase {
    const char* who;
    const char* path;
    const char* json;
    bool allowed;
};
// The written JSON is part of the printed text, which keeps apart cases with the same identity and
// path, such as the two coin writes to u2.
void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.who << " writes " << c.json << " at " << c.path; }

class AccessRulesWrite : public AccessRules, public testing::WithParamInterface<WriteCase> {};

TEST_P(AccessRulesWrite, FollowsTheRules) {
    const auto& c = GetParam();
    // The value is passed as JSON text, so a string carries its own quotes while a number stands
    // bare.
    const Core::Status status = core->Set(Who(c.who), c.path, c.json);
    EXPECT_EQ(status.Ok(), c.allowed) << c.who << " " << c.path << ": " << status.error;
}

// An activity key is the player's id followed by digits: u11700000000 is u1 and 1700000000. The
// key u1x fails because x is no digit, u1 fails because no digits follow, and u2's key is refused
// to u1. Writing the parent PlayerData is refused even when the value holds nothing but the
// writer's own record. The write to u2's shield passes since it goes from 2 to 1, one shield used,
// whereas a new coin value by itself is no hit.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccessRulesWrite,
    testing::Values(
        WriteCase{"u1", "PlayerData/u1", R"({"coin":99})", true}, WriteCase{"u1", "PlayerData/u1/coin", "99", true},
        WriteCase{"u1", "PlayerData/u3", R"({"coin":0})", false},
        WriteCase{"u1", "PlayerData/u2/playerName", R"("me")", false},
        WriteCase{"u1", "PlayerData/u2/shield", "1", true},  // a raid written at depth
        WriteCase{"u1", "PlayerData/u2/coin", "50", false}, WriteCase{"u1", "PlayerData/u2/coin", "500", false},
        WriteCase{"u1", "PlayerData/u4", R"({"coin":1})", false},  // not even a friend's
        WriteCase{"u1", "PlayerQuestData/u1", R"({"firebase_anchor":""})", true},
        WriteCase{"u1", "PlayerQuestData/u2", R"({"firebase_anchor":""})", false},
        // A reviewer only answers (ReviewerRulesTest); this changes other data.
        WriteCase{"reviewer", "PlayerQuestData/u2", R"({"firebase_anchor":"r"})", false},
        WriteCase{"u1", "PlayerDeviceToken/u1", R"({"playerId":"u1","token":"t"})", true},
        WriteCase{"u1", "PlayerDeviceToken/u2", R"({"playerId":"u2","token":"t"})", false},
        WriteCase{"u1", "Activities/u11700000000", R"({"playerId":"u1","dateTime":1})", true},
        WriteCase{"u1", "Activities/u21700000000", R"({"playerId":"u2","dateTime":1})", false},
        WriteCase{"u1", "Activities/u1x", R"({"playerId":"u1"})", false},
        WriteCase{"u1", "Activities/u1", R"({"playerId":"u1"})", false},
        WriteCase{"u1", "QuestConstants/default_id", R"({"x":1})", false},
        WriteCase{"u1", "Version", R"("9.9")", false}, WriteCase{"anon", "PlayerData/u1", R"({"coin":1})", false},
        WriteCase{"u1", "PlayerData", R"({"u1":{"coin":1}})", false}),
    TestSupport::PrintedName());

TEST_F(AccessRules, RaidOnAFriendIsAcceptedAndNotified) {
    // With shields up, a hit would have to use one of them; at 0 the building takes the damage and
    // the coins are taken.
    AdminSet("PlayerData/u2/shield", "0");
    Recorder recorder;
    ASSERT_TRUE(core->Subscribe(u2, "PlayerData/u2", recorder.Callback()).Ok());
    // Slot 1 left at brokenness 2: row 2 prices it at 400, a tenth of which is taken.
    const std::string hit =
        Raid(R"("level":2,"brokenness":1}]}],"coin":100,"playerName":"b@x.y","playerId":"u2","shield":2)",
             R"("level":2,"brokenness":2}]}],"coin":60,"playerName":"b@x.y","playerId":"u2","shield":0)");
    // 400 / 10 = 40 coins, so 100 becomes 60. The text also changes shield from 2 to 0 to agree
    // with the record stored just above; left at 2 it would read as shields being raised.
    const Core::Status status = core->Set(u1, "PlayerData/u2", hit);
    ASSERT_TRUE(status.Ok()) << status.error;
    // One value is the record as it stood on subscribing, the other is the raid: the whole hit
    // reaches the owner as a single change.
    EXPECT_EQ(recorder.values.size(), 2u);
}

// One edit of the friend's record and whether it passes as a raid. The from fragment is looked up
// after the shield count has been put in, so a case that quotes the shield has to quote its own
// count, as "the last shield used" does with 1.
struct RaidCase {
    const char* name;
    int shields;  // the friend's stored shields
    const char* from;
    const char* to;
    bool allowed;
};
void PrintTo(const RaidCase& c, std::ostream* out) { *out << c.name; }

class AccessRulesRaid : public AccessRules, public testing::WithParamInterface<RaidCase> {};

// The stored friend: coins 100, slot 0 at level 1 intact, slot 1 at level 2 with brokenness 1.
TEST_P(AccessRulesRaid, OnlyOneHitAsTheGameMakesIt) {
    const auto& c = GetParam();
    AdminSet("PlayerData/u2/shield", std::to_string(c.shields));
    const auto before = AdminGet("PlayerData/u2");
    // The text is first made equal to the stored record, shield count included, so that the case's
    // own fragment is the sole difference the rules see.
    std::string written = Raid(R"("shield":2)", R"("shield":)" + std::to_string(c.shields));
    written.replace(written.find(c.from), std::string(c.from).size(), c.to);
    const Core::Status status = core->Set(u1, "PlayerData/u2", written);
    EXPECT_EQ(status.Ok(), c.allowed) << c.name << ": " << status.error;
    // A refusal has to leave the whole record as it was, not merely report an error.
    if (!c.allowed) { EXPECT_EQ(AdminGet("PlayerData/u2"), before); }
}

// Two shapes pass. With shields up, exactly one is used and nothing else changes. Without shields,
// one building's brokenness rises by one and the coins drop by a tenth of its row's price: 40 for
// slot 1 (100 to 60) and 25 for slot 0 (100 to 75). Hence 75 is refused for a hit on slot 1, and
// hitting both slots is refused although 100 - 25 - 40 = 35 adds up. Numbers are compared by
// value, so 1.0 counts as 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccessRulesRaid,
    testing::Values(
        RaidCase{"shield used", 2, R"("shield":2)", R"("shield":1)", true},
        RaidCase{"shield used, written as 1.0", 2, R"("shield":2)", R"("shield":1.0)", true},
        RaidCase{"the last shield used", 1, R"("shield":1)", R"("shield":0)", true},
        RaidCase{"nothing changed", 2, "u2", "u2", false},
        RaidCase{"shield used twice", 2, R"("shield":2)", R"("shield":0)", false},
        RaidCase{"shield raised", 2, R"("shield":2)", R"("shield":3)", false},
        RaidCase{"shield made a fraction", 2, R"("shield":2)", R"("shield":1.5)", false},
        RaidCase{"a shield used and coins taken", 2, R"("coin":100,"playerName":"b@x.y","playerId":"u2","shield":2)",
                 R"("coin":60,"playerName":"b@x.y","playerId":"u2","shield":1)", false},
        RaidCase{"a shield used and a building damaged", 2,
                 R"("brokenness":1}]}],"coin":100,"playerName":"b@x.y","playerId":"u2","shield":2)",
                 R"("brokenness":2}]}],"coin":100,"playerName":"b@x.y","playerId":"u2","shield":1)", false},
        RaidCase{"damage past the shields", 2, R"("brokenness":1}]}],"coin":100)", R"("brokenness":2}]}],"coin":60)",
                 false},
        RaidCase{"one hit", 0, R"("brokenness":1}]}],"coin":100)", R"("brokenness":2}]}],"coin":60)", true},
        RaidCase{"one hit on an intact building", 0, R"("level":1,"brokenness":0},)", R"("level":1,"brokenness":1},)",
                 false},
        RaidCase{"one hit on an intact building with its coins", 0,
                 R"("level":1,"brokenness":0},{"level":2,"brokenness":1}]}],"coin":100)",
                 R"("level":1,"brokenness":1},{"level":2,"brokenness":1}]}],"coin":75)", true},
        RaidCase{"a hit that takes too many coins", 0, R"("brokenness":1}]}],"coin":100)",
                 R"("brokenness":2}]}],"coin":0)", false},
        RaidCase{"a hit that takes too few coins", 0, R"("brokenness":1}]}],"coin":100)",
                 R"("brokenness":2}]}],"coin":75)", false},
        RaidCase{"coins taken without a hit", 0, R"("coin":100)", R"("coin":0)", false},
        RaidCase{"nothing changed without a shield", 0, "u2", "u2", false},
        RaidCase{"coins raised", 0, R"("coin":100)", R"("coin":101)", false},
        RaidCase{"coins below zero", 0, R"("brokenness":1}]}],"coin":100)", R"("brokenness":2}]}],"coin":-1)", false},
        RaidCase{"coin made text", 0, R"("brokenness":1}]}],"coin":100)", R"("brokenness":2}]}],"coin":"60")", false},
        RaidCase{"a shield taken from a friend without one", 0,
                 R"("brokenness":1}]}],"coin":100,"playerName":"b@x.y","playerId":"u2","shield":0)",
                 R"("brokenness":2}]}],"coin":60,"playerName":"b@x.y","playerId":"u2","shield":-1)", false},
        RaidCase{"building repaired", 0, R"("brokenness":1)", R"("brokenness":0)", false},
        RaidCase{"level changed", 0, R"("level":2)", R"("level":3)", false},
        RaidCase{"name changed", 2, R"("playerName":"b@x.y")", R"("playerName":"me")", false},
        RaidCase{"key added", 2, R"("shield":2)", R"("shield":1,"areaLevel":5)", false},
        RaidCase{"building removed", 2, R"({"level":1,"brokenness":0},)", "", false},
        RaidCase{"brokenness far past one hit", 0, R"("brokenness":1}]}],"coin":100)",
                 R"("brokenness":1e12}]}],"coin":60)", false},
        RaidCase{"brokenness made a fraction", 0, R"("brokenness":1)", R"("brokenness":1.5)", false},
        RaidCase{"brokenness raised by two", 0, R"("brokenness":1}]}],"coin":100)", R"("brokenness":3}]}],"coin":60)",
                 false},
        RaidCase{"two buildings hit at once", 0,
                 R"("level":1,"brokenness":0},{"level":2,"brokenness":1}]}],"coin":100)",
                 R"("level":1,"brokenness":1},{"level":2,"brokenness":2}]}],"coin":35)", false}),
    TestSupport::PrintedName());

// A victim with many coins and shields up: coins set, coins removed and a building damaged,
// each written on its own, are no hit at all.
TEST_F(AccessRules, NoWriteDrainsOrDamagesAShieldedFriend) {
    // Charges are plentiful here, so the refusals below come from the shape of the writes and not
    // from a raider who has none left.
    AdminSet("PlayerData/u1/charge", "5");
    AdminSet("PlayerData/u2/coin", "50000");
    AdminSet("PlayerData/u2/shield", "3");
    const auto before = AdminGet("PlayerData/u2");
    EXPECT_FALSE(core->Set(u1, "PlayerData/u2/coin", "0").Ok());
    // Writing null removes a value, so this would empty the purse without naming an amount.
    EXPECT_FALSE(core->Set(u1, "PlayerData/u2/coin", "null").Ok());
    // A single step of damage on an intact building, which has the size of a real hit but is
    // refused while shields are up.
    EXPECT_FALSE(core->Set(u1, "PlayerData/u2/areas/0/buildings/0/brokenness", "1").Ok());
    EXPECT_EQ(AdminGet("PlayerData/u2"), before);
    EXPECT_EQ(AdminGet("PlayerData/u1/charge"), "5") << "a refused write costs no charge";
}

// Slot 5's row 1 is priced 257 and its row 2 has no price (-1) in the test configuration.
TEST_F(AccessRules, AHitTakesATenthOfTheRowsPriceWithTheFractionDropped) {
    // Three hits are accepted in this test, more than the one charge a record without the field
    // would hold.
    AdminSet("PlayerData/u1/charge", "5");
    // Slot 5 is the sixth building, the one with a brokenness to fill in. The record has no shield
    // field, and hits on it still go through to the building, so a missing field counts as no
    // shields.
    const std::string village =
        R"({"areas":[{"buildings":[{"level":1},{"level":1},{"level":1},{"level":1},{"level":1},)"
        R"({"level":1,"brokenness":%B}]}],"coin":%C,"playerName":"b@x.y","playerId":"u2"})";
    // Fills in both marks. The coins come as text so that a fraction such as 37.5 can be stored
    // exactly as written.
    const auto record = [&](int brokenness, const char* coins) {
        std::string text = village;
        text.replace(text.find("%B"), 2, std::to_string(brokenness));
        text.replace(text.find("%C"), 2, coins);
        return text;
    };
    AdminSet("PlayerData/u2", record(0, "100"));
    // 257 / 10 = 25.7, and dropping the fraction gives 25, so 100 has to become 75.
    EXPECT_FALSE(core->Set(u1, "PlayerData/u2", record(1, "74")).Ok()) << "25.7 is 25 coins, not 26";
    ASSERT_TRUE(core->Set(u1, "PlayerData/u2", record(1, "75")).Ok());
    EXPECT_FALSE(core->Set(u1, "PlayerData/u2", record(2, "65")).Ok()) << "a row without a price takes nothing";
    // From brokenness 1 to 2 the row has no price, so the damage counts as a hit while the coins
    // stay at 75.
    ASSERT_TRUE(core->Set(u1, "PlayerData/u2", record(2, "75")).Ok());
    // 37.5 coins less 25 leave 12.
    AdminSet("PlayerData/u2", record(0, "37.5"));
    // What is left loses its fraction as well: 37.5 - 25 = 12.5, written as 12.
    ASSERT_TRUE(core->Set(u1, "PlayerData/u2", record(1, "12")).Ok());
}

// Every hit costs the raider a charge, taken from the raider's stored record with the hit.
TEST_F(AccessRules, AHitCostsTheRaiderACharge) {
    // Three shields let each hit be written as one step down, so the charge is what decides
    // between the writes.
    AdminSet("PlayerData/u2/shield", "3");
    // A record without the field holds one charge, as the game reads it.
    ASSERT_EQ(AdminGet("PlayerData/u1/charge"), std::nullopt);
    // The missing field counts as 1, and the accepted hit stores the remaining 0 in the raider's
    // record.
    ASSERT_TRUE(core->Set(u1, "PlayerData/u2/shield", "2").Ok());
    EXPECT_EQ(AdminGet("PlayerData/u1/charge"), "0");
    const Core::Status again = core->Set(u1, "PlayerData/u2/shield", "1");
    EXPECT_FALSE(again.Ok());
    EXPECT_NE(again.error.find("attack charge"), std::string::npos) << again.error;
    // The hit and its charge go together: without a charge left, the friend's shield stays at 2.
    EXPECT_EQ(AdminGet("PlayerData/u2/shield"), "2");
    // A new charge makes the very write that was just refused pass, and 2 goes down to 1.
    AdminSet("PlayerData/u1/charge", "2");
    ASSERT_TRUE(core->Set(u1, "PlayerData/u2/shield", "1").Ok());
    EXPECT_EQ(AdminGet("PlayerData/u1/charge"), "1");
    EXPECT_EQ(AdminGet("PlayerData/u1/coin"), "10") << "the rest of the raider's record stays";
}

// What a raider cannot see, a raid cannot change: fields outside the friend's public view
// are kept from the stored record whatever the write carries.
TEST_F(AccessRules, ARaidKeepsTheFieldsTheRaiderCannotSee) {
    AdminSet("PlayerData/u2/menu", R"({"inbox":{"unreadCount":3,"unreadMessages":[{"message":"hi"}]}})");
    AdminSet("PlayerData/u2/energy", "30");
    // One shield used is a proper hit. The same write also carries another friends list, an energy
    // of 0 and a charge the friend's record does not have, all fields a raider cannot read.
    const std::string hit = Raid(R"("shield":2,"friends":[{"playerId":"u9"}])",
                                 R"("shield":1,"friends":[{"playerId":"u1","playerName":"me"}],"charge":1,"energy":0)");
    const Core::Status status = core->Set(u1, "PlayerData/u2", hit);
    // The hidden differences do not make the write fail; they are dropped and the visible hit is
    // kept.
    ASSERT_TRUE(status.Ok()) << status.error;
    EXPECT_EQ(AdminGet("PlayerData/u2/shield"), "1");
    EXPECT_EQ(AdminGet("PlayerData/u2/friends"), R"([{"playerId":"u9"}])");
    EXPECT_EQ(AdminGet("PlayerData/u2/energy"), "30");
    // A hidden field that was absent stays absent, so the raider cannot add one either.
    EXPECT_EQ(AdminGet("PlayerData/u2/charge"), std::nullopt);
    // The menu kept, with the hit's own notice put first (RaidNoticeTest).
    EXPECT_EQ(AdminGet("PlayerData/u2/menu/inbox/unreadMessages/1/message"), R"("hi")");
    // The count matches the two messages now held, the notice and the older one; it is not the
    // stored 3 plus one.
    EXPECT_EQ(AdminGet("PlayerData/u2/menu/inbox/unreadCount"), "2");
    // Inside a whole record such fields are ignored, but a write aimed straight at one of them is
    // refused.
    EXPECT_FALSE(core->Set(u1, "PlayerData/u2/friends", "[]").Ok());
    EXPECT_FALSE(core->Set(u1, "PlayerData/u2/menu", "null").Ok());
}

// A friend's record as another player reads it: what the game shows and raids (name,
// picture, village, coins, shields), never the friend's own friends, inbox or revenge list.
TEST_F(AccessRules, AFriendSeesOnlyThePublicPartOfARecord) {
    AdminSet("PlayerData/u2",
             R"({"areas":[{"buildings":[{"level":1,"brokenness":0}]}],"coin":100,)"
             R"("playerName":"b@x.y","playerId":"u2","areaLevel":0,"charge":4,"shield":2,)"
             R"("energy":30,"star":2,"PPURL":"https://p/b.png",)"
             R"("menu":{"revenge":[{"playerName":"c@x.y","playerId":"u3"}],"inbox":{"unreadCount":1}},)"
             R"("friends":[{"playerName":"d@x.y","playerId":"u4"}]})");
    // The stored record without charge, energy, star, menu and friends. The comparison is on text,
    // so the view also has to keep the stored order of the keys.
    const std::string shown = R"({"areas":[{"buildings":[{"level":1,"brokenness":0}]}],"coin":100,)"
                              R"("playerName":"b@x.y","playerId":"u2","areaLevel":0,"shield":2,)"
                              R"("PPURL":"https://p/b.png"})";
    EXPECT_EQ(core->Get(u1, "PlayerData/u2").value, shown);
    Recorder recorder;
    ASSERT_TRUE(core->Subscribe(u1, "PlayerData/u2", recorder.Callback()).Ok());
    AdminSet("PlayerData/u2/friends/1", R"({"playerName":"e@x.y","playerId":"u5"})");  // unseen: no notification
    AdminSet("PlayerData/u2/coin", "90");
    // The view on subscribing and the coin change; the new friend in between altered nothing in
    // the view and sent nothing.
    ASSERT_EQ(recorder.values.size(), 2u);
    EXPECT_EQ(recorder.values[0], shown);
    EXPECT_EQ(recorder.values[1]->find("x.y\",\"playerId\":\"u4"), std::string::npos);
    EXPECT_EQ(recorder.values[1]->find("friends"), std::string::npos) << *recorder.values[1];
    // A public field may also be read by its own path, and it gives the new value.
    EXPECT_EQ(core->Get(u1, "PlayerData/u2/coin").value, "90");
    // The rule holds at depth too: the name inside a hidden friends list is as closed as the list.
    // The answer is a refusal, not an empty value, so a reader can tell it from missing data.
    for (const char* hidden : {"PlayerData/u2/friends", "PlayerData/u2/friends/0/playerName", "PlayerData/u2/menu",
                               "PlayerData/u2/energy", "PlayerData/u2/charge"}) {
        EXPECT_FALSE(core->Get(u1, hidden).Ok()) << hidden;
        EXPECT_FALSE(core->Subscribe(u1, hidden, recorder.Callback()).Ok()) << hidden;
    }
    // The owner and the admin read the whole record.
    EXPECT_NE(core->Get(u2, "PlayerData/u2").value->find("d@x.y"), std::string::npos);
    EXPECT_NE(AdminGet("PlayerData/u2")->find("c@x.y"), std::string::npos);
}

// The same two writes reach the watchers of one record differently. The owner gets three values:
// the first look, the friends change and the coin change. A friend gets two, as the friends change
// leaves the public view equal.
TEST_F(AccessRules, FriendsAndTheOwnerWatchingOneRecordEachSeeTheirOwnView) {
    Recorder owner;
    Recorder friendOne;
    Recorder friendTwo;
    ASSERT_TRUE(core->Subscribe(u2, "PlayerData/u2", owner.Callback()).Ok());
    ASSERT_TRUE(core->Subscribe(u1, "PlayerData/u2", friendOne.Callback()).Ok());
    ASSERT_TRUE(core->Subscribe(u1, "PlayerData/u2", friendTwo.Callback()).Ok());
    ASSERT_TRUE(core->Set(u2, "PlayerData/u2/friends/1", R"({"playerId":"u5"})").Ok());
    ASSERT_TRUE(core->Set(u2, "PlayerData/u2/coin", "90").Ok());
    EXPECT_EQ(owner.values.size(), 3u) << "the owner sees both changes";
    ASSERT_EQ(friendOne.values.size(), 2u) << "the friends list is not for the friends to see";
    // Two subscriptions by the same player are both served, with the same views.
    EXPECT_EQ(friendTwo.values, friendOne.values);
    EXPECT_EQ(friendOne.values[1]->find("friends"), std::string::npos);
    // The owner's last value still holds the friend added before the coin change, so it is the
    // whole current record.
    EXPECT_NE(owner.values[2]->find("u5"), std::string::npos);
}

// A query answers with the keys that match, so searching by a field would reveal its value even
// where reading it is refused. The refused queries would have matches: u3 holds 1 coin and u2's
// quest data holds "x". It is therefore the rule that stops them, not a lack of results.
TEST_F(AccessRules, QueryIsOnlyTheFriendSearch) {
    EXPECT_TRUE(core->QueryChildKeysEqual(u1, "PlayerData", "playerName", "b@x.y").Ok());
    EXPECT_FALSE(core->QueryChildKeysEqual(u1, "PlayerData", "coin", "1").Ok());
    EXPECT_FALSE(core->QueryChildKeysEqual(u1, "PlayerQuestData", "firebase_anchor", "x").Ok());
    EXPECT_FALSE(core->QueryChildKeysEqual(Identity::Anonymous(), "PlayerData", "playerName", "b@x.y").Ok());
}

}  // namespace
