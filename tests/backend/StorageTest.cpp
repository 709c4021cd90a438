/*
 * Exercises what the core keeps besides game records: uploaded files, the event log, push
 * registrations with their queued messages, and the seeding of a new database. Uploading yields an
 * address whose token is needed for the download; registering an installation yields a token under
 * which messages are queued and then watched. Most tests act through the core under different
 * identities to show who may do what. One also opens the database file directly with SQLite, to
 * put an older table layout in place before the core opens it again.
 */
#include <sqlite3.h>

#include <fstream>

#include "CoreFixture.h"

#include "core/FileStore.h"

namespace {

using Core::Identity;

struct Storage : CoreFixture {
    std::filesystem::path bucket;
    // Opens the core itself instead of calling the base set-up, because the bucket folder has to
    // be in the options before the core is opened.
    void SetUp() override {
        bucket = TempFolder("bucket");
        auto options = Options();
        options.bucketFolder = bucket;
        core = Open(std::move(options));
    }
};

TEST_F(Storage, UploadGivesAnAddressWhoseTokenOpensTheObject) {
    const Identity u1 = Identity::User("u1");
    // The object name starts with the uploader's id: "u1" followed by the time 1700000000.
    auto address = core->Upload(u1, "u11700000000.jpg", "JPEGDATA");
    ASSERT_TRUE(address.Ok()) << address.error;
    const std::string& text = address.value;
    const size_t at = text.find("?token=");
    ASSERT_NE(at, std::string::npos) << text;
    // "?token=" is 7 characters long, so the token starts at + 7 and runs to the end of the
    // address.
    const std::string token = text.substr(at + 7);
    EXPECT_GE(token.size(), 43u);
    auto bytes = core->Download("u11700000000.jpg", token);
    ASSERT_TRUE(bytes.Ok()) << bytes.error;
    EXPECT_EQ(bytes.value, "JPEGDATA");
    // The wrong token has the right length, so the refusal has to come from its content.
    EXPECT_FALSE(core->Download("u11700000000.jpg", std::string(token.size(), 'A')).Ok());
    // Asking for the address later gives the same text, token included, so links handed out
    // earlier keep working.
    EXPECT_EQ(core->DownloadAddress(u1, "u11700000000.jpg").value, text);

    // The same name again replaces the file, as two photos in one second do.
    ASSERT_TRUE(core->Upload(u1, "u11700000000.jpg", "SECOND").Ok());
    // Reads the bucket folder directly: the object is a plain file under its own name. One getline
    // is enough because the content has no line break.
    std::ifstream file(bucket / "u11700000000.jpg");
    std::string stored;
    std::getline(file, stored);
    EXPECT_EQ(stored, "SECOND");
}

// A user may only upload names that begin with their own id, so u1 is refused "u2a.jpg". The size
// limit is inclusive: exactly maxObjectBytes is accepted and one byte more is not.
TEST_F(Storage, UploadsAreLimitedToSignedInOwnersAndTenMebibytes) {
    EXPECT_FALSE(core->Upload(Identity::Anonymous(), "u1a.jpg", "x").Ok());
    EXPECT_FALSE(core->Upload(Identity::User("u1"), "u2a.jpg", "x").Ok());
    EXPECT_TRUE(core->Upload(Identity::User("u1"), "u1a.jpg", std::string(Core::maxObjectBytes, 'x')).Ok());
    EXPECT_FALSE(core->Upload(Identity::User("u1"), "u1b.jpg", std::string(Core::maxObjectBytes + 1, 'x')).Ok());
}

TEST(ObjectNames, UnsafeNamesAreRefused) {
    // Two dots in a row are refused even inside a name such as "u1..jpg". The rules hold for each
    // part between slashes, so "a/.b" fails for its hidden second part, and "a//b", "a/" and "/a"
    // for an empty one.
    for (const char* name : {"", "..", "u1..jpg", "a\\b", ".hidden", "a\nb", "a\x7f", "a//b", "a/", "/a", "a/.b"}) {
        EXPECT_FALSE(Core::FileStore::CheckName(name).Ok()) << name;
    }
    // Folders are names with slashes, as the storage protocol has them.
    for (const char* name : {"u11700000000.jpg", "a/b", "u1/meals/dinner.png"}) {
        EXPECT_TRUE(Core::FileStore::CheckName(name).Ok()) << name;
    }
}

TEST_F(Storage, EventsAreAppendedWithUserAndTimeAndListedByName) {
    ASSERT_TRUE(core->LogEvent(Identity::User("u1"), "spin_event", 1.0, R"({"email":"a@b.c"})").Ok());
    // Moves the fixture's clock, from which the core stamps events: 1700000000 + 5 gives the
    // 1700000005 expected below.
    now += 5;
    ASSERT_TRUE(core->LogEvent(Identity::User("u2"), "fb_mobile_tutorial_completion", 1.0, "{}").Ok());
    // An event needs a name, and its parameters must be a JSON object. Neither refused event may
    // be stored, or the count of 2 below would be wrong.
    EXPECT_FALSE(core->LogEvent(Identity::User("u1"), "", 1.0, "{}").Ok());
    EXPECT_FALSE(core->LogEvent(Identity::User("u1"), "x", 1.0, "[1]").Ok());
    EXPECT_FALSE(core->Events(Identity::User("u1"), std::nullopt).Ok());
    auto all = core->Events(Identity::Admin(), std::nullopt);
    ASSERT_TRUE(all.Ok());
    ASSERT_EQ(all.value.size(), 2u);
    EXPECT_EQ(all.value[0].userId, "u1");
    EXPECT_EQ(all.value[0].time, 1700000000);
    EXPECT_EQ(all.value[1].time, 1700000005);
    auto spins = core->Events(Identity::Admin(), std::string("spin_event"));
    ASSERT_EQ(spins.value.size(), 1u);
    EXPECT_EQ(spins.value[0].params, R"({"email":"a@b.c"})");
}

TEST_F(Storage, AReviewerReadsTheEventsOfTheirOwnAccountOnly) {
    const Identity reviewer{"r1", false, true};
    ASSERT_TRUE(core->LogEvent(reviewer, "review_reply", 60.0, "{}").Ok());
    ASSERT_TRUE(core->LogEvent(Identity{"r2", false, true}, "review_reply", 90.0, "{}").Ok());
    ASSERT_TRUE(core->LogEvent(Identity::User("u1"), "spin_event", 1.0, "{}").Ok());
    // r2 has logged an event of the same name, so a filter by name alone would return 2.
    auto own = core->Events(reviewer, std::string("review_reply"));
    ASSERT_TRUE(own.Ok()) << own.error;
    ASSERT_EQ(own.value.size(), 1u);
    EXPECT_EQ(own.value[0].userId, "r1");
    // Without a name the reviewer still gets just their own event, where the admin sees all 3. The
    // list is narrowed rather than refused, unlike that of an ordinary user.
    EXPECT_EQ(core->Events(reviewer, std::nullopt).value.size(), 1u);
    EXPECT_EQ(core->Events(Identity::Admin(), std::nullopt).value.size(), 3u);
}

TEST_F(Storage, EventsNeedASignedInCaller) {
    const Core::Status status = core->LogEvent(Identity::Anonymous(), "spin_event", 1.0, "{}");
    EXPECT_FALSE(status.Ok());
    EXPECT_NE(status.error.find("sign in"), std::string::npos) << status.error;
    // The admin's list shows that the refused event left nothing behind.
    EXPECT_TRUE(core->Events(Identity::Admin(), std::nullopt).value.empty());
}

TEST_F(Storage, PushTokenStaysWithItsOwnersInstallationAndQueuedMessagesReachItsWatcherOnce) {
    const Identity u1 = Identity::User("u1");
    auto token = core->RegisterInstallation(u1, "phone-1");
    ASSERT_TRUE(token.Ok()) << token.error;
    // Registering again returns the same token, so an app may do it at each start; a second
    // installation of the same user gets a different one.
    EXPECT_EQ(core->RegisterInstallation(u1, "phone-1").value, token.value);
    EXPECT_NE(core->RegisterInstallation(u1, "phone-2").value, token.value);

    // No one is watching yet, so this message has to wait in the queue. Only the admin may queue,
    // and only for a token that is registered.
    ASSERT_TRUE(core->QueuePushMessage(Identity::Admin(), token.value, R"({"from":"ops"})").Ok());
    EXPECT_FALSE(core->QueuePushMessage(u1, token.value, R"({"from":"me"})").Ok());
    EXPECT_FALSE(core->QueuePushMessage(Identity::Admin(), "no-such-token", R"({"from":"ops"})").Ok());
    Recorder recorder;
    auto watch = core->WatchPush(u1, token.value, recorder.Callback());
    ASSERT_TRUE(watch.Ok()) << watch.error;
    ASSERT_TRUE(core->QueuePushMessage(Identity::Admin(), token.value, R"({"from":"later"})").Ok());
    // The waiting message arrives when the watch begins and the later one while it runs, in the
    // order they were queued.
    EXPECT_EQ(recorder.values, (std::vector<std::optional<std::string>>{R"({"from":"ops"})", R"({"from":"later"})"}));
    core->Unsubscribe(watch.value);
    Recorder again;
    ASSERT_TRUE(core->WatchPush(u1, token.value, again.Callback()).Ok());
    // Delivery uses a message up: a new watch on the same token receives neither of the two again.
    EXPECT_TRUE(again.values.empty());
}

TEST_F(Storage, PushRegistrationsBelongToTheirAccount) {
    // A registration belongs to a player's account, so neither an anonymous caller nor the admin
    // can make one.
    EXPECT_FALSE(core->RegisterInstallation(Identity::Anonymous(), "phone-1").Ok());
    EXPECT_FALSE(core->RegisterInstallation(Identity::Admin(), "phone-1").Ok());
    auto mine = core->RegisterInstallation(Identity::User("u1"), "phone-1");
    ASSERT_TRUE(mine.Ok()) << mine.error;
    // Another account naming the same installation gets a token of its own, never u1's.
    auto theirs = core->RegisterInstallation(Identity::User("u2"), "phone-1");
    ASSERT_TRUE(theirs.Ok()) << theirs.error;
    EXPECT_NE(theirs.value, mine.value);
    // Tokens go by account and installation together, so u2 registering "phone-1" has not replaced
    // the token of u1.
    EXPECT_EQ(core->RegisterInstallation(Identity::User("u1"), "phone-1").value, mine.value);
    ASSERT_TRUE(core->QueuePushMessage(Identity::Admin(), mine.value, R"({"from":"ops"})").Ok());
    Recorder thief;
    EXPECT_FALSE(core->WatchPush(Identity::User("u2"), mine.value, thief.Callback()).Ok());
    EXPECT_FALSE(core->WatchPush(Identity::Anonymous(), mine.value, thief.Callback()).Ok());
    EXPECT_TRUE(thief.values.empty());
    Recorder owner;
    ASSERT_TRUE(core->WatchPush(Identity::User("u1"), mine.value, owner.Callback()).Ok());
    // The refused watches must not use up the queued message: it still reaches its owner
    // afterwards.
    EXPECT_EQ(owner.values, (std::vector<std::optional<std::string>>{R"({"from":"ops"})"}));
}

TEST_F(Storage, RegistrationsOfAnEarlierVersionKeepTheirOwnersAndLoseTheAnonymous) {
    // Both opens use this one file. The first creates the current tables and closes at once, the
    // SQL below puts the older layout in their place, and the second open has to upgrade it.
    const std::string file = (TempFolder("db") / "core.sqlite").string();
    { Open(Options(file)); }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    // In this layout the installation alone is the key, and an empty user_id marks an anonymous
    // registration. Setting user_version back to 1 is what tells the core that the file is old;
    // without it the core would have no sign that an upgrade is due.
    const char* const earlier =
        "DROP TABLE push_registrations;"
        "CREATE TABLE push_registrations (installation TEXT PRIMARY KEY, token TEXT NOT NULL UNIQUE,"
        " user_id TEXT NOT NULL, updated INTEGER NOT NULL);"
        "INSERT INTO push_registrations VALUES ('phone-1', 'token-u1', 'u1', 1), ('phone-2', 'token-anon', '', 1);"
        "INSERT INTO push_messages (token, message, created) VALUES ('token-anon', '{}', 1);"
        "PRAGMA user_version=1;";
    ASSERT_EQ(sqlite3_exec(raw, earlier, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    // Closed before the core reopens the file, so that no second connection is left holding it.
    sqlite3_close(raw);

    auto upgraded = Open(Options(file));
    EXPECT_EQ(upgraded->RegisterInstallation(Identity::User("u1"), "phone-1").value, "token-u1");
    // The registration without an owner is dropped, so its token is unknown even to the admin, and
    // whoever registers "phone-2" next gets a new token.
    EXPECT_FALSE(upgraded->QueuePushMessage(Identity::Admin(), "token-anon", "{}").Ok());
    EXPECT_NE(upgraded->RegisterInstallation(Identity::User("u2"), "phone-2").value, "token-anon");
}

// The keys under "database" become top-level values, while "houseAccount" describes an account to
// create. Its playerName and playerId are blank here because seeding fills them in.
const char* const seed = R"({
  "database": {"QuestConstants": {"default_id": {"breakfast": {"name": "B"}}}, "Version": "0.1.0"},
  "houseAccount": {"PlayerData": {"coin": 2000, "playerName": "", "playerId": "", "friends": []},
                   "PlayerQuestData": {"firebase_anchor": ""}}})";

TEST_F(Storage, SeedMakesTheHouseAccountFindableByTheFriendSearch) {
    ASSERT_TRUE(core->Seed(Identity::Admin(), seed, "house@mealvillage.dev").Ok());
    const std::string player = NewUser("ann@example.com");
    auto keys = core->QueryChildKeysEqual(Identity::User(player), "PlayerData", "playerName", "house@mealvillage.dev");
    ASSERT_TRUE(keys.Ok()) << keys.error;
    ASSERT_EQ(keys.value.size(), 1u);
    // The name becomes the e-mail and the id becomes the account's key, which is what lets the
    // search find it. The empty friends list is missing from the stored record.
    EXPECT_EQ(AdminGet("PlayerData/" + keys.value[0]),
              R"({"coin":2000,"playerName":"house@mealvillage.dev","playerId":")" + keys.value[0] + R"("})");
    EXPECT_EQ(AdminGet("Version"), R"("0.1.0")");
    // Nobody knows the house's password.
    EXPECT_FALSE(core->SignIn("house@mealvillage.dev", "").Ok());
}

TEST_F(Storage, SeedingAgainRestoresSharedValuesAndLeavesPlayersAlone) {
    ASSERT_TRUE(core->Seed(Identity::Admin(), seed, "house@mealvillage.dev").Ok());
    // The house is the only account at this point, so the first in the list is the right one.
    const std::string house = core->ListAccounts(Identity::Admin()).value.at(0).id;
    AdminSet("PlayerData/" + house + "/coin", "5");
    AdminSet("PlayerData/other", R"({"coin":7})");
    AdminSet("Version", R"("0.0.1")");
    ASSERT_TRUE(core->Seed(Identity::Admin(), seed, "house@mealvillage.dev").Ok());
    // The second seeding finds the account by its e-mail and does not create another. The house
    // keeps its 5 coins instead of going back to 2000; only the shared Version is restored.
    EXPECT_EQ(core->ListAccounts(Identity::Admin()).value.size(), 1u);
    EXPECT_EQ(AdminGet("PlayerData/" + house + "/coin"), "5");
    EXPECT_EQ(AdminGet("PlayerData/other"), R"({"coin":7})");
    EXPECT_EQ(AdminGet("Version"), R"("0.1.0")");
}

TEST_F(Storage, ABadSeedChangesNothing) {
    // Differs from the seed's "0.1.0", so a seeding that wrote its database part before failing on
    // the missing e-mail would show.
    AdminSet("Version", R"("0.0.1")");
    EXPECT_FALSE(core->Seed(Identity::Admin(), seed, "").Ok());  // house account without an e-mail
    EXPECT_EQ(AdminGet("Version"), R"("0.0.1")");
    EXPECT_FALSE(core->Seed(Identity::Admin(), "{oops", "house@mealvillage.dev").Ok());
    EXPECT_FALSE(core->Seed(Identity::User("u1"), seed, "house@mealvillage.dev").Ok());
}

}  // namespace
