/*
 * Checks the notices a raid leaves with its victim, from the parts up to the whole. The first
 * tests call the functions that add to a menu's revenge list and inbox, and those that compare a
 * record before and after a hit and put the difference into words. The rest write to a friend's
 * record through a core and look at the stored menu and the push messages that result. Throughout,
 * the newest entry comes first and the raider has no say in what the notice holds.
 */
#include "core/RaidNotice.h"

#include "CoreFixture.h"
#include "support/CaseName.h"

namespace {

using Core::Identity;
using Core::Json;

// A menu without a revenge list, or an entry without an id, throws here, so it can't pass for an
// empty list.
std::vector<std::string> RevengeIds(const Json& menu) {
    std::vector<std::string> ids;
    for (const Json& entry : menu.at("revenge")) ids.push_back(entry.at("playerId").get<std::string>());
    return ids;
}

// Times count down from 100, so for b and c they are 100 and 99 and the list is newest first, as
// the core keeps it.
Json RevengeOf(std::initializer_list<const char*> ids) {
    Json menu = {{"revenge", Json::array()}};
    int64_t time = 100;
    for (const char* id : ids)
        menu["revenge"].push_back({{"playerName", std::string(id) + "@x.y"}, {"playerId", id}, {"attackTime", time--}});
    return menu;
}

struct RevengeCase {
    const char* name;
    Json menu;
    const char* raider;
    std::vector<std::string> expected;
};
// GoogleTest finds this by the argument's type and prints the case's name instead of its raw
// bytes.
void PrintTo(const RevengeCase& c, std::ostream* out) { *out << c.name; }

class RevengeList : public testing::TestWithParam<RevengeCase> {};

TEST_P(RevengeList, NewestFirstWithoutDuplicatesAndBounded) {
    const RevengeCase& c = GetParam();
    // The time 500 is later than any that RevengeOf gives, so the new entry is truly the newest.
    const Json menu = Core::WithRevenge(c.menu, c.raider, std::string(c.raider) + "@x.y", 500);
    EXPECT_EQ(RevengeIds(menu), c.expected);
    // This also covers a raider who was listed before: the entry at the front must carry the new
    // time, not the old one moved along.
    EXPECT_EQ(menu["revenge"][0]["attackTime"], 500);
    EXPECT_EQ(menu["revenge"][0]["playerName"], std::string(c.raider) + "@x.y");
}

// Numbered("a", 1, 19) gives a, p1 and so on to p19, which is twenty ids.
std::vector<std::string> Numbered(const char* first, int from, int to) {
    std::vector<std::string> ids{first};
    for (int i = from; i <= to; ++i) ids.push_back("p" + std::to_string(i));
    return ids;
}

// Fills the list to its bound with entries that hold only an id, so names and times are absent
// from them.
Json TwentyRaiders() {
    Json menu = RevengeOf({});
    for (int i = 1; i <= 20; ++i) menu["revenge"].push_back({{"playerId", "p" + std::to_string(i)}});
    return menu;
}

// With twenty listed, a new raider pushes out p20 and leaves a with p1 to p19. When p20 raids
// again its old entry goes instead, so the list stays at twenty and nobody else is lost. A menu
// that is missing, or whose revenge is not a list, is treated as empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, RevengeList,
    testing::Values(
        RevengeCase{"first raider", Json::object(), "a", {"a"}}, RevengeCase{"no menu at all", Json(), "a", {"a"}},
        RevengeCase{"revenge list not a list", Json{{"revenge", "junk"}}, "a", {"a"}},
        RevengeCase{"newest goes first", RevengeOf({"b", "c"}), "a", {"a", "b", "c"}},
        RevengeCase{"a raider again moves to the front once", RevengeOf({"b", "a", "c"}), "a", {"a", "b", "c"}},
        RevengeCase{"the latest raider again", RevengeOf({"a", "b"}), "a", {"a", "b"}},
        RevengeCase{"the oldest falls off past twenty", TwentyRaiders(), "a", Numbered("a", 1, 19)},
        RevengeCase{"a raider of the twenty again keeps them all", TwentyRaiders(), "p20", Numbered("p20", 1, 19)}),
    TestSupport::PrintedName());

TEST(RaidNotice, TheInboxGetsTheNewestMessageFirstAndOneMoreUnread) {
    Json menu = Core::WithInboxMessage(Json::object(), "first");
    EXPECT_EQ(menu["inbox"]["unreadCount"], 1);
    menu["inbox"]["unreadCount"] = 0;  // the player read it
    menu = Core::WithInboxMessage(std::move(menu), "second");
    EXPECT_EQ(menu["inbox"]["unreadCount"], 1);
    EXPECT_EQ(menu["inbox"]["unreadMessages"][0]["message"], "second");
    EXPECT_EQ(menu["inbox"]["unreadMessages"][1]["message"], "first");
    // With the two before, 32 messages have been added and 31 counted as unread. Both the list and
    // the count stop at InboxLimit, so the count can't exceed the messages kept.
    for (int i = 0; i < 30; ++i) menu = Core::WithInboxMessage(std::move(menu), "m" + std::to_string(i));
    EXPECT_EQ(menu["inbox"]["unreadMessages"].size(), Core::InboxLimit);
    EXPECT_EQ(menu["inbox"]["unreadCount"], static_cast<int64_t>(Core::InboxLimit));
    EXPECT_EQ(menu["inbox"]["unreadMessages"][0]["message"], "m29");
}

// before and after are the victim's record on either side of the write, as JSON text.
struct HitCase {
    const char* name;
    const char* before;
    const char* after;
    const char* text;  // nullptr: no notice
};
void PrintTo(const HitCase& c, std::ostream* out) { *out << c.name; }

class RaidHitText : public testing::TestWithParam<HitCase> {};

TEST_P(RaidHitText, SaysWhatTheHitDid) {
    const HitCase& c = GetParam();
    const std::optional<Core::RaidHit> hit = Core::RaidHitOf(Json::parse(c.before), Json::parse(c.after));
    // Without a hit there is nothing to put into words, so the case ends before the optional is
    // read.
    if (!c.text) {
        EXPECT_FALSE(hit);
        return;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(Core::RaidNoticeText("Bo", *hit), c.text);
}

// One undamaged building, a fraction of a coin and one shield, so a case can change each of them
// separately.
constexpr const char* Village = R"({"areas":[{"buildings":[{"brokenness":0}]}],"coin":37.5,"shield":1})";

// Coins come first: where a hit also breaks a building or a shield, only the coins are named.
// Going from 37.5 to 12 is reported as 25, without the half. A missing brokenness counts as
// undamaged and a missing shield as none, so dropping the shield field reads as a broken shield.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaidHitText,
    testing::Values(
        HitCase{"coins taken", Village, R"({"areas":[{"buildings":[{"brokenness":1}]}],"coin":12,"shield":1})",
                "Bo raided your village and took 25 coins"},
        HitCase{"the last coins", R"({"coin":3})", R"({"coin":0})", "Bo raided your village and took 3 coins"},
        HitCase{"one coin", R"({"coin":3})", R"({"coin":2})", "Bo raided your village and took 1 coin"},
        HitCase{"damage with nothing left to take", R"({"areas":[{"buildings":[{}]}]})",
                R"({"areas":[{"buildings":[{"brokenness":1}]}]})", "Bo raided your village and damaged a building"},
        HitCase{"a shield takes the hit", Village, R"({"areas":[{"buildings":[{"brokenness":0}]}],"coin":37.5})",
                "Bo raided your village and broke a shield"},
        HitCase{"past a shield too", Village, R"({"areas":[{"buildings":[{"brokenness":1}]}],"coin":12.5})",
                "Bo raided your village and took 25 coins"},
        HitCase{"nothing changed", Village, Village, nullptr}),
    TestSupport::PrintedName());

// u1 raids u2, on u1's friends list; u3 is nobody's friend.
struct RaidNotices : CoreFixture {
    Identity u1 = Identity::User("u1");
    Identity u2 = Identity::User("u2");
    Identity u3 = Identity::User("u3");
    // The menu already holds a revenge entry of u3 and one message that has been read, so a test
    // can tell a notice added in front from a menu written anew.
    const std::string victim =
        R"({"areas":[{"buildings":[{"level":1,"brokenness":0}]}],"coin":100,"playerName":"b@x.y","playerId":"u2",)"
        R"("shield":0,"menu":{"revenge":[{"playerName":"c","playerId":"u3","attackTime":5}],)"
        R"("inbox":{"unreadCount":0,"unreadMessages":[{"message":"old"}]}}})";
    // What a raider sends: the public part with the building broken and 25 coins fewer, and no
    // menu. The stored menu has to survive a write that leaves it out.
    const std::string hit =
        R"({"areas":[{"buildings":[{"level":1,"brokenness":1}]}],"coin":75,"playerName":"b@x.y","playerId":"u2","shield":0})";

    void SetUp() override {
        CoreFixture::SetUp();
        // The friendship stands on the raider's record only. The victim's lists no friends, and
        // neither does that of u3, whose raid is refused below.
        AdminSet("PlayerData/u1", R"({"playerName":"Ann","playerId":"u1","friends":[{"playerId":"u2"}]})");
        AdminSet("PlayerData/u2", victim);
        AdminSet("PlayerData/u3", R"({"playerName":"Cy","playerId":"u3"})");
    }
    // A path with nothing stored gives a JSON null instead of a parse error.
    Json Stored(const std::string& path) { return Json::parse(AdminGet(path).value_or("null")); }
};

TEST_F(RaidNotices, AHitAddsOneRevengeEntryAndOneMessageNamingTheRaider) {
    // Set before the write, since the attackTime of the new entry is taken from this clock.
    now = 1700000500;
    ASSERT_TRUE(core->Set(u1, "PlayerData/u2", hit).Ok());
    const Json menu = Stored("PlayerData/u2/menu");
    EXPECT_EQ(RevengeIds(menu), (std::vector<std::string>{"u1", "u3"}));
    // The name Ann comes from the raider's own stored record, as nothing in the written JSON
    // mentions it.
    EXPECT_EQ(menu["revenge"][0], (Json{{"playerName", "Ann"}, {"playerId", "u1"}, {"attackTime", 1700000500}}));
    EXPECT_EQ(menu["inbox"]["unreadCount"], 1);
    ASSERT_EQ(menu["inbox"]["unreadMessages"].size(), 2u);
    EXPECT_EQ(menu["inbox"]["unreadMessages"][0]["message"], "Ann raided your village and took 25 coins");
    // What the raider reads back is still the public part alone.
    EXPECT_EQ(core->Get(u1, "PlayerData/u2").value->find("menu"), std::string::npos);
}

// Whatever a raider writes into the menu, only the core's own notice lands there.
struct ForgedCase {
    const char* name;
    const char* path;
    const char* json;
    bool accepted;  // as a raid, with the core's notice only
};
void PrintTo(const ForgedCase& c, std::ostream* out) { *out << c.name; }

// RaidNotices is a test fixture already, so only the parameter interface is added. TestWithParam
// would bring in a second testing::Test base.
class RaidNoticeForged : public RaidNotices, public testing::WithParamInterface<ForgedCase> {};

TEST_P(RaidNoticeForged, OnlyTheCoresNoticeReachesTheMenu) {
    const ForgedCase& c = GetParam();
    // Taken before the write, so that a refusal can be checked to have left the menu exactly as it
    // was.
    const Json before = Stored("PlayerData/u2/menu");
    const Core::Status status = core->Set(u1, c.path, c.json);
    EXPECT_EQ(status.Ok(), c.accepted) << status.error;
    const Json menu = Stored("PlayerData/u2/menu");
    if (!c.accepted) {
        EXPECT_EQ(menu, before);
        return;
    }
    // From here the write was accepted as a raid. Forged values such as u9, the count of 99 or
    // another message must have given way to the core's one entry and one message, with the older
    // ones behind them.
    EXPECT_EQ(RevengeIds(menu), (std::vector<std::string>{"u1", "u3"}));
    EXPECT_EQ(menu["inbox"]["unreadCount"], 1);
    EXPECT_EQ(menu["inbox"]["unreadMessages"].size(), 2u);
    EXPECT_EQ(menu["inbox"]["unreadMessages"][0]["message"], "Ann raided your village and took 25 coins");
}

// A menu sent along with a real hit is ignored, while a path inside the menu is refused outright,
// even for a message worded just like the core's own. The empty menu in the last case must not
// wipe the stored one, or the entry of u3 would be gone.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaidNoticeForged,
    testing::Values(
        ForgedCase{"a hit carrying a menu of its own", "PlayerData/u2",
                   R"({"areas":[{"buildings":[{"level":1,"brokenness":1}]}],"coin":75,"playerName":"b@x.y",)"
                   R"("playerId":"u2","shield":0,"menu":{"revenge":[{"playerId":"u9"},{"playerId":"u8"}],)"
                   R"("inbox":{"unreadCount":99,"unreadMessages":[{"message":"you lost everything"}]}}})",
                   true},
        ForgedCase{"the menu written directly", "PlayerData/u2/menu", R"({"revenge":[{"playerId":"u1"}]})", false},
        ForgedCase{"a message written directly", "PlayerData/u2/menu/inbox/unreadMessages/0",
                   R"({"message":"Ann raided your village and took 25 coins"})", false},
        ForgedCase{"the unread count written directly", "PlayerData/u2/menu/inbox/unreadCount", "5", false},
        ForgedCase{"a hit with hidden fields and an empty menu", "PlayerData/u2",
                   R"({"areas":[{"buildings":[{"level":1,"brokenness":1}]}],"coin":75,"playerName":"b@x.y",)"
                   R"("playerId":"u2","shield":0,"energy":1,"menu":{}})",
                   true}),
    TestSupport::PrintedName());

TEST_F(RaidNotices, NoNoticeWithoutAHit) {
    // Compared only at the end, after all three writes, so a notice from any one of them would
    // show.
    const Json before = Stored("PlayerData/u2/menu");
    // The friend's record written back unchanged (a retry, say) is no hit, and refused.
    EXPECT_FALSE(core->Set(u1, "PlayerData/u2", core->Get(u1, "PlayerData/u2").value.value()).Ok());
    // A stranger's raid is refused before anything is added.
    EXPECT_FALSE(core->Set(u3, "PlayerData/u2", hit).Ok());
    // The victim's own writes are no raid, whatever they change.
    ASSERT_TRUE(core->Set(u2, "PlayerData/u2/coin", "10").Ok());
    EXPECT_EQ(Stored("PlayerData/u2/menu"), before);
}

TEST_F(RaidNotices, TheVictimMarksTheInboxReadAndASecondRaidCountsAgain) {
    AdminSet("PlayerData/u1/charge", "2");
    ASSERT_TRUE(core->Set(u1, "PlayerData/u2", hit).Ok());
    // The victim may write this count, although the same path is refused to a raider. Setting it
    // to 0 makes the next notice bring it to 1 and not 2.
    ASSERT_TRUE(core->Set(u2, "PlayerData/u2/menu/inbox/unreadCount", "0").Ok());
    const std::string shielded = R"({"areas":[{"buildings":[{"level":1,"brokenness":1}]}],"coin":75,)"
                                 R"("playerName":"b@x.y","playerId":"u2","shield":0})";
    // The shield is given back between the raids. Building and coins already stand as the first
    // hit left them, so the second write changes only the shield from 1 to 0 and the message
    // speaks of that alone.
    AdminSet("PlayerData/u2/shield", "1");
    ASSERT_TRUE(core->Set(u1, "PlayerData/u2", shielded).Ok());
    const Json menu = Stored("PlayerData/u2/menu");
    // Two raids by u1 still make one entry, ahead of the older one of u3.
    EXPECT_EQ(RevengeIds(menu), (std::vector<std::string>{"u1", "u3"}));
    EXPECT_EQ(menu["inbox"]["unreadCount"], 1);
    EXPECT_EQ(menu["inbox"]["unreadMessages"][0]["message"], "Ann raided your village and broke a shield");
}

TEST_F(RaidNotices, EveryDeviceOfTheVictimGetsAPushMessage) {
    Core::Result<std::string> phone = core->RegisterInstallation(u2, "phone");
    Core::Result<std::string> tablet = core->RegisterInstallation(u2, "tablet");
    // The raider registers with the same text as the victim's first device, so a message sent by
    // that text and not by user would turn up here.
    Core::Result<std::string> raiders = core->RegisterInstallation(u1, "phone");
    ASSERT_TRUE(phone.Ok() && tablet.Ok() && raiders.Ok());
    Recorder onPhone, onRaidersPhone;
    ASSERT_TRUE(core->WatchPush(u2, phone.value, onPhone.Callback()).Ok());
    ASSERT_TRUE(core->WatchPush(u1, raiders.value, onRaidersPhone.Callback()).Ok());
    ASSERT_TRUE(core->Set(u1, "PlayerData/u2", hit).Ok());
    // Asserted before the first element is read, and it also shows that one hit sends one message
    // to a device.
    ASSERT_EQ(onPhone.values.size(), 1u);
    const Json message = Json::parse(onPhone.values[0].value());
    EXPECT_EQ(message["notification"]["body"], "Ann raided your village and took 25 coins");
    EXPECT_EQ(message["data"]["raiderId"], "u1");
    // Only the victim's devices are told. The raider was watching since before the hit and hears
    // nothing.
    EXPECT_TRUE(onRaidersPhone.values.empty());
    // The tablet was not watching: its message waits for it.
    Recorder onTablet;
    ASSERT_TRUE(core->WatchPush(u2, tablet.value, onTablet.Callback()).Ok());
    EXPECT_EQ(onTablet.values.size(), 1u);
}

}  // namespace
