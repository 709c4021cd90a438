/*
 * Checks the tree database through the core: how values are pruned and stored, what subscribers
 * hear and in what order, which paths and texts are refused, and how a file is created, seeded,
 * reopened and protected. Most tests write and read as the admin on the in-memory core that the
 * fixture opens. Those about files open further cores on a temporary folder, and some first change
 * the file behind the core's back, through SQLite or the file system, to set up a state the core
 * itself would not produce.
 */
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "CoreFixture.h"
#include "support/CaseName.h"

namespace {

using Core::Identity;
using Database = CoreFixture;

TEST_F(Database, WriteDropsEmptyArraysObjectsAndNullsAtEveryDepth) {
    // Pruning works from the inside out: the {} in buildings drops, which empties buildings, then
    // the object around it, then areas itself. The same chain removes menu, whose lists are all
    // empty.
    AdminSet("PlayerData/u1", R"({"coin":5,"friends":[],"menu":{"revenge":[],"inbox":{"unreadMessages":[]}},
                                  "PPURL":"","x":null,"areas":[{"buildings":[{}]}]})");
    // Empty strings are values and stay.
    EXPECT_EQ(AdminGet("PlayerData/u1"), R"({"coin":5,"PPURL":""})");
}

TEST_F(Database, ArraysKeepTheirIndexesWhenAnElementIsDropped) {
    // The first {} leaves a null behind so that {"a":1} stays at index 1. The last [] needs no
    // such place holder, as nothing follows it, and the array gets shorter.
    AdminSet("A/b", R"([{}, {"a":1}, []])");
    EXPECT_EQ(AdminGet("A/b"), R"([null,{"a":1}])");
}

TEST_F(Database, AValueThatEndsUpEmptyRemovesThePath) {
    AdminSet("PlayerData/u1", R"({"coin":5})");
    // A write replaces the whole record rather than merging into it, so coin goes too, and the new
    // value prunes to nothing.
    AdminSet("PlayerData/u1", R"({"friends":[]})");
    EXPECT_EQ(AdminGet("PlayerData/u1"), std::nullopt);
    AdminSet("Version", R"("1.0")");
    AdminSet("Version", "null");
    EXPECT_EQ(AdminGet("Version"), std::nullopt);
}

TEST_F(Database, TopLevelReadGathersChildrenInKeyOrder) {
    // Written before "a", so that the expected order can come only from the keys and not from the
    // order of the writes.
    AdminSet("PlayerData/b", R"({"coin":2})");
    AdminSet("PlayerData/a", R"({"coin":1})");
    AdminSet("PlayerDataX/c", R"({"coin":3})");  // a neighbouring key is not a child
    EXPECT_EQ(AdminGet("PlayerData"), R"({"a":{"coin":1},"b":{"coin":2}})");
}

TEST_F(Database, WritesAndReadsAtAnyDepth) {
    AdminSet("PlayerData/u1", R"({"coin":5,"areas":[{"buildings":[{"level":1},{"level":2}]}]})");
    AdminSet("PlayerData/u1/coin", "7");
    // Number segments step into arrays: areas/0 is the first area and buildings/1 its second
    // building, whose level goes from 2 to 3 while its neighbour stays.
    AdminSet("PlayerData/u1/areas/0/buildings/1/level", "3");
    EXPECT_EQ(AdminGet("PlayerData/u1/areas/0/buildings/1"), R"({"level":3})");
    EXPECT_EQ(AdminGet("PlayerData/u1/coin"), "7");
    AdminSet("Top", R"({"k1":{"v":1},"k2":"text"})");  // a top-level write splits into children
    EXPECT_EQ(AdminGet("Top/k2"), R"("text")");
    AdminSet("Version", R"("1.0")");
    AdminSet("Version/sub", "1");  // below a text, the text gives way to an object
    EXPECT_EQ(AdminGet("Version"), R"({"sub":1})");
}

TEST_F(Database, SubscriptionStartsWithTheValueOrAbsenceThenOneNotificationPerChange) {
    Recorder own;
    Recorder parent;
    Recorder missing;
    AdminSet("PlayerData/u1", R"({"coin":1})");
    ASSERT_TRUE(core->Subscribe(Identity::Admin(), "PlayerData/u1", own.Callback()).Ok());
    ASSERT_TRUE(core->Subscribe(Identity::Admin(), "PlayerData", parent.Callback()).Ok());
    ASSERT_TRUE(core->Subscribe(Identity::Admin(), "PlayerData/u9", missing.Callback()).Ok());

    AdminSet("PlayerData/u1", R"({"coin":2})");
    AdminSet("PlayerData/u1", R"({"coin":2})");  // same value: no change, no notification
    // A write below the subscribed path counts as a change of it, and the subscriber gets the
    // whole record, not just the coin.
    AdminSet("PlayerData/u1/coin", "3");
    AdminSet("PlayerData/u2", R"({"coin":9})");  // a sibling: only the parent hears it

    EXPECT_EQ(own.values, (std::vector<std::optional<std::string>>{R"({"coin":1})", R"({"coin":2})", R"({"coin":3})"}));
    // The four are the starting value, coin 2, coin 3 and the new u2. The repeated write adds
    // none.
    ASSERT_EQ(parent.values.size(), 4u);
    EXPECT_EQ(parent.values.back(), R"({"u1":{"coin":3},"u2":{"coin":9}})");
    // Writes to u1 and u2 do not concern u9, so it hears nothing after the absence it was told of
    // at the start.
    EXPECT_EQ(missing.values, (std::vector<std::optional<std::string>>{std::nullopt}));

    AdminSet("PlayerData", "{}");  // removing the parent removes the child
    EXPECT_EQ(own.values.back(), std::nullopt);
}

TEST_F(Database, UnsubscribedCallbacksHearNothingMore) {
    Recorder recorder;
    auto id = core->Subscribe(Identity::Admin(), "A/b", recorder.Callback());
    ASSERT_TRUE(id.Ok());
    core->Unsubscribe(id.value);
    AdminSet("A/b", "1");
    // The one value came from Subscribe itself, before the subscription was ended.
    EXPECT_EQ(recorder.values.size(), 1u);
}

TEST_F(Database, CallbackMayWriteAndNotificationsStayInCommitOrder) {
    std::vector<std::string> seen;
    // This callback writes while a notification is being delivered, so the core must accept a Set
    // from inside a callback without blocking itself.
    auto reactor = core->Subscribe(Identity::Admin(), "A/x", [&](const std::optional<std::string>& value) {
        seen.push_back("x=" + value.value_or("-"));
        // An absent value compares unequal to "1", so the starting call does not write.
        if (value == "1") core->Set(Identity::Admin(), "A/y", "2");
    });
    auto watcher = core->Subscribe(Identity::Admin(), "A/y", [&](const std::optional<std::string>& value) {
        seen.push_back("y=" + value.value_or("-"));
    });
    ASSERT_TRUE(reactor.Ok() && watcher.Ok());
    AdminSet("A/x", "1");
    // The first two entries are the starting absences. Then x=1 is recorded before its callback
    // writes y, and y=2 follows.
    EXPECT_EQ(seen, (std::vector<std::string>{"x=-", "y=-", "x=1", "y=2"}));
}

TEST_F(Database, ConcurrentWritersEachNotificationArrivesOnce) {
    std::atomic<int> count{0};
    // The counter is atomic because four threads write at once and the callback may run on any of
    // them.
    ASSERT_TRUE(core->Subscribe(Identity::Admin(), "C", [&](const std::optional<std::string>&) { ++count; }).Ok());
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop changes it while the threads run; a reference could give
        // two threads the same key.
        writers.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                // Each thread has its own key and writes 1 to 25 to it, so every write changes
                // something. A repeated value would give no notification and upset the count.
                core->Set(Identity::Admin(), "C/k" + std::to_string(t), std::to_string(i + 1));
            }
        });
    }
    for (auto& writer : writers) writer.join();
    // One starting call plus 4 x 25 changes. The count is read straight after the joins, so the
    // notifications must have been delivered by the time the writers are done.
    EXPECT_EQ(count.load(), 1 + 100);
}

TEST_F(Database, QueryReturnsMatchingChildKeysInKeyOrder) {
    AdminSet("PlayerData/zed", R"({"playerName":"a@b.c"})");
    AdminSet("PlayerData/amy", R"({"playerName":"a@b.c"})");
    AdminSet("PlayerData/bob", R"({"playerName":"A@b.c"})");  // names compare exactly
    // A number is not equal to a text and is passed over without failing the query.
    AdminSet("PlayerData/cat", R"({"playerName":5})");
    auto keys = core->QueryChildKeysEqual(Identity::Admin(), "PlayerData", "playerName", "a@b.c");
    ASSERT_TRUE(keys.Ok()) << keys.error;
    EXPECT_EQ(keys.value, (std::vector<std::string>{"amy", "zed"}));
}

// One refused path, with a piece of text that the error must contain so that the refusal is for
// the right reason.
struct BadPath {
    const char* path;
    const char* why;
};
// gtest finds this by argument lookup, so it must stay in the namespace of BadPath. Without it a
// failure would print the raw bytes of the struct.
void PrintTo(const BadPath& input, std::ostream* out) { *out << '"' << input.path << '"'; }

// CoreFixture is a plain testing::Test, so the parameter has to be added through
// WithParamInterface.
class DatabaseBadPath : public CoreFixture, public testing::WithParamInterface<BadPath> {};

TEST_P(DatabaseBadPath, IsRefusedWithAReason) {
    const Core::Status status = core->Set(Identity::Admin(), GetParam().path, "1");
    EXPECT_FALSE(status.Ok());
    EXPECT_NE(status.error.find(GetParam().why), std::string::npos) << status.error;
    // Reading checks the path as well: a bad one is an error, not an absent value.
    EXPECT_FALSE(core->Get(Identity::Admin(), GetParam().path).Ok());
}

// The UTF-8 cases differ: \xcd opens a sequence that never continues, \xff can occur nowhere, and
// \xc0\xaf is an overlong form of '/', which a check of the lead byte alone could let through.
INSTANTIATE_TEST_SUITE_P(Paths, DatabaseBadPath,
                         testing::Values(BadPath{"", "empty path"}, BadPath{"A//b", "empty segment"},
                                         BadPath{"/A", "empty segment"}, BadPath{"A/", "empty segment"},
                                         BadPath{"A.b", "'.'"}, BadPath{"A/$x", "'$'"}, BadPath{"A/#", "'#'"},
                                         BadPath{"A/[0]", "'['"}, BadPath{"A/x]", "']'"},
                                         BadPath{"A/\x01", "control character"}, BadPath{"A/\xcd", "UTF-8"},
                                         BadPath{"A/b\xff/c", "UTF-8"}, BadPath{"A/\xc0\xaf", "UTF-8"}),
                         TestSupport::PrintedName());

TEST_F(Database, TextThatIsNotUtf8IsRefusedAndReadsKeepWorking) {
    AdminSet("A/ok", "1");
    // The bad bytes stand in a key, in a text and deep in an array, where \xe2\x82 is a three-byte
    // character cut short. So the check has to cover the whole text and not just its top level.
    for (const char* json : {"{\"k\xcd\":1}", "\"\xcd\"", "{\"k\":[\"\xe2\x82\"]}"}) {
        const Core::Status status = core->Set(Identity::Admin(), "A/b", json);
        EXPECT_NE(status.error.find("UTF-8"), std::string::npos) << json << ": " << status.error;
    }
    EXPECT_FALSE(core->Set(Identity::Admin(), "A/\xcd", "1").Ok());
    // The whole of A is read because one bad byte stored below it would show in the parent's text,
    // not just at its own path.
    EXPECT_EQ(AdminGet("A"), R"({"ok":1})");
    EXPECT_FALSE(core->QueryChildKeysEqual(Identity::Admin(), "A", "k\xcd", "x").Ok());
}

// Earlier versions let such keys in; their databases must stay readable, not end the process.
TEST_F(Database, KeysStoredByAnEarlierVersionThatAreNotUtf8ReadReplaced) {
    const std::string file = (TempFolder("db") / "core.sqlite").string();
    { Open(Options(file)); }
    // The core has been opened and closed once above so that the nodes table exists. The row then
    // goes in through SQLite directly, since Set refuses such a key.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    // Joining the text with the blob x'cd' makes a path that ends in that raw byte.
    ASSERT_EQ(sqlite3_exec(raw, "INSERT INTO nodes (path, value) VALUES ('A/ok', '1'), ('A/' || x'cd', '2')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    auto opened = Open(Options(file));
    Recorder recorder;
    ASSERT_TRUE(opened->Subscribe(Identity::Admin(), "A", recorder.Callback()).Ok());
    // The second read checks that the first left nothing behind that would change the answer.
    for (int read = 0; read < 2; ++read) {
        auto value = opened->Get(Identity::Admin(), "A");
        ASSERT_TRUE(value.Ok()) << value.error;
        // The bytes \xef\xbf\xbd are U+FFFD, the replacement character, standing where the bad
        // byte was.
        EXPECT_EQ(value.value, "{\"ok\":1,\"\xef\xbf\xbd\":2}");
    }
    // Only the starting value: reading a replaced key is not a change.
    EXPECT_EQ(recorder.values.size(), 1u);
    // The subscriber on A is still there, so this write also has to build the parent's text with
    // the bad key in it.
    EXPECT_TRUE(opened->Set(Identity::Admin(), "A/ok", "3").Ok());
}

TEST_F(Database, DeletingBelowANumberLeavesTheNumber) {
    AdminSet("PlayerData/u1", R"({"coin":5,"menu":{"inbox":{"unreadCount":2}}})");
    for (const char* path :
         {"PlayerData/u1/coin/0", "PlayerData/u1/coin/0/x", "PlayerData/u1/menu/inbox/unreadCount/a"}) {
        // Null and {} both mean removal. A real value written below a scalar turns it into an
        // object, but a removal has nothing to remove there, so coin must stay 5 rather than give
        // way.
        AdminSet(path, "null");
        AdminSet(path, "{}");
    }
    EXPECT_EQ(AdminGet("PlayerData/u1"), R"({"coin":5,"menu":{"inbox":{"unreadCount":2}}})");
    AdminSet("Version", R"("1.0")");
    AdminSet("Version/x", "null");  // at depth one this always held
    EXPECT_EQ(AdminGet("Version"), R"("1.0")");
}

TEST_F(Database, LongPathsAndBadKeysInsideValuesAreRefused) {
    EXPECT_FALSE(core->Set(Identity::Admin(), "A/" + std::string(800, 'k'), "1").Ok());
    std::string deep = "A";
    // With the leading "A" this makes 41 segments. The path is short in characters, so it is the
    // depth that is refused here, where the line before it tests the length.
    for (int i = 0; i < 40; ++i) deep += "/k";
    EXPECT_FALSE(core->Set(Identity::Admin(), deep, "1").Ok());
    const Core::Status key = core->Set(Identity::Admin(), "A/b", R"({"a/b":1})");
    EXPECT_NE(key.error.find("'/'"), std::string::npos) << key.error;
    // These arrays hold nothing and would prune away whole, yet the text is refused for its depth
    // instead of being taken as a removal.
    EXPECT_FALSE(core->Set(Identity::Admin(), "A/b", std::string(100, '[') + std::string(100, ']')).Ok());
    EXPECT_FALSE(core->Set(Identity::Admin(), "A/b", "{bad").Ok());
}

TEST_F(Database, AcknowledgedWritesSurviveAReopen) {
    const std::string file = (TempFolder("db") / "core.sqlite").string();
    {
        // The inner block closes this core before the second one opens, so the value can come only
        // from the file.
        auto first = Open(Options(file));
        ASSERT_TRUE(first->Set(Identity::Admin(), "PlayerData/u1", R"({"coin":5})").Ok());
    }
    auto second = Open(Options(file));
    auto value = second->Get(Identity::Admin(), "PlayerData/u1");
    ASSERT_TRUE(value.Ok()) << value.error;
    EXPECT_EQ(value.value, R"({"coin":5})");
}

TEST_F(Database, NewDatabaseIsSeededAndANewerSchemaIsRefused) {
    const std::string file = (TempFolder("db") / "core.sqlite").string();
    auto options = Options(file);
    options.seedJson = R"({"database":{"Version":"0.1.0"}})";
    { Open(options); }
    {
        options.seedJson = R"({"database":{"Version":"9.9.9"}})";  // an existing file is not seeded again
        auto again = Open(options);
        // The first seed's value is still there, although the second Open was given 9.9.9. Version
        // is also readable without signing in.
        EXPECT_EQ(again->Get(Identity::Anonymous(), "Version").value, R"("0.1.0")");
        ASSERT_TRUE(again->Set(Identity::Admin(), "X/y", "1").Ok());
    }
    // Stamp the file as made by a future version.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    // user_version is a number SQLite keeps in the file header for the application's use; 99 puts
    // it above what the core knows.
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA user_version=99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    // Opened directly, because the fixture's Open reports a failed opening as a test failure.
    auto newer = Core::BackendCore::Open(Options(file));
    EXPECT_FALSE(newer.Ok());
    EXPECT_NE(newer.error.find("newer"), std::string::npos) << newer.error;
}

TEST_F(Database, AFileLeftEmptyByACrashIsSeededWhenOpened) {
    const std::filesystem::path file = TempFolder("db") / "core.sqlite";
    // The temporary stream creates a file of zero bytes and closes it at once. The file's mere
    // existence must therefore not count as a database that has been seeded.
    std::ofstream{file};  // made, then the process died before the schema
    auto options = Options(file.string());
    bool asked = false;
    options.loadSeed = [&]() -> Core::Result<Core::SeedInput> {
        // Records the call, so the test can tell a seed that was loaded and ignored from one that
        // was never asked for.
        asked = true;
        return Core::Result<Core::SeedInput>::Of({R"({"database":{"Version":"0.1.0"}})", ""});
    };
    { Open(options); }
    EXPECT_TRUE(asked);
    asked = false;
    auto again = Open(options);  // seeded once: the schema is there now
    EXPECT_FALSE(asked);
    EXPECT_EQ(again->Get(Identity::Anonymous(), "Version").value, R"("0.1.0")");
}

TEST_F(Database, ASeedThatCannotBeLoadedLeavesTheFileNew) {
    const std::filesystem::path file = TempFolder("db") / "core.sqlite";
    auto options = Options(file.string());
    // Fails the first opening while the file is being set up.
    options.loadSeed = [] { return Core::Result<Core::SeedInput>::Fail("no seed file"); };
    auto failed = Core::BackendCore::Open(options);
    EXPECT_FALSE(failed.Ok());
    EXPECT_NE(failed.error.find("no seed file"), std::string::npos) << failed.error;
    options.loadSeed = [] { return Core::Result<Core::SeedInput>::Of({R"({"database":{"Version":"0.2.0"}})", ""}); };
    auto opened = Open(options);
    // The second seed can show up only if the failed opening did not leave the file looking as if
    // it had been seeded.
    EXPECT_EQ(opened->Get(Identity::Anonymous(), "Version").value, R"("0.2.0")");
}

TEST_F(Database, DatabaseAndBucketAreReadableByTheOwnerOnly) {
    const std::filesystem::path folder = TempFolder("db");
    const std::filesystem::path file = folder / "core.sqlite";
    const std::filesystem::path old = folder / "old.sqlite";
    { Open(Options(old.string())); }
    ::chmod(old.c_str(), 0644);  // as earlier versions left it
    auto options = Options(file.string());
    options.bucketFolder = folder / "bucket";
    auto opened = Open(options);
    // The write gives the write-ahead log something to hold. This core must stay open until the
    // modes are read, as SQLite removes the log when the last connection closes cleanly.
    ASSERT_TRUE(opened->Set(Identity::Admin(), "A/b", "1").Ok());
    ASSERT_TRUE(opened->Upload(Identity::User("u1"), "u1.jpg", "x").Ok());
    { Open(Options(old.string())); }
    // Keeps only the nine permission bits; st_mode also holds the file type, which would spoil the
    // comparison.
    const auto mode = [](const std::filesystem::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 0777;
    };
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_EQ(mode(folder / "core.sqlite-wal"), 0600u);
    // This file was set to 0644 and then opened again, so opening must tighten a file that exists
    // and not just create new ones with the right mode.
    EXPECT_EQ(mode(old), 0600u);
    // A folder needs the execute bit as well, or its owner could not reach the files in it.
    EXPECT_EQ(mode(folder / "bucket"), 0700u);
    EXPECT_EQ(mode(folder / "bucket" / "u1.jpg"), 0600u);
}

TEST_F(Database, AFileThatIsNoDatabaseIsRefusedClearly) {
    const std::filesystem::path file = TempFolder("db") / "junk.sqlite";
    std::FILE* out = std::fopen(file.c_str(), "w");
    std::fputs("this is not a database, just some text that is long enough to be read as a header", out);
    std::fclose(out);
    // The opening must fail with a message: the text is neither taken for a new file to be set up
    // nor left to fail at the first read.
    auto opened = Core::BackendCore::Open(Options(file.string()));
    EXPECT_FALSE(opened.Ok());
    EXPECT_NE(opened.error.find("not a database"), std::string::npos) << opened.error;
}

}  // namespace
