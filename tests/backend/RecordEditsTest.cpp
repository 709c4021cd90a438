// Writes below a record are logged beside its row and folded in later (RecordEdits.h); what
// anyone reads, hears or is judged on must be what writing the record whole gave. The quest
// records are still written whole, so each case writes a player record and a quest record
// alike and compares every read of the two. Runs on SQLite and on PostgreSQL.
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <nlohmann/json.hpp>

#include "CoreFixture.h"
#include "PgTestDatabase.h"
#include "core/ETag.h"
#include "support/CaseName.h"

namespace {

using Core::Identity;

bool OnPostgres() {
    const char* storage = std::getenv("MV_TEST_STORAGE");
    return storage && std::string(storage) == "postgres";
}

// Large enough that the cases' writes are logged rather than folded at once.
std::string BaseRecord() {
    nlohmann::ordered_json record = {{"leaf", "s"}, {"list", {1, 2, 3}}, {"obj", {{"a", {{"b", 1}}}, {"c", 2}}}};
    for (int i = 0; i < 100; ++i) record["bulk"]["f" + std::to_string(i)] = "value number " + std::to_string(i);
    return record.dump();
}

struct RecordEditsFixture : CoreFixture {
    std::unique_ptr<PgTestDatabase> database;
    std::string file;

    Core::CoreOptions Stored() {
        Core::CoreOptions options = Options(file);
        if (database) options.postgresUrl = database->Url();
        return options;
    }

    void SetUp() override {
        if (OnPostgres()) {
            if (const std::string why = PgTestDatabase::Unavailable(); !why.empty()) GTEST_SKIP() << why;
            std::string error;
            database = PgTestDatabase::Create(error);
            ASSERT_TRUE(database) << error;
        } else {
            file = (TempFolder("db") / "core.sqlite").string();
        }
        core = Open(Stored());
        ASSERT_TRUE(core);
    }
    // The core goes before its database.
    void TearDown() override { core.reset(); }

    // Runs SQL on the database beside the core; the first column of the first row.
    std::string Sql(const std::string& sql) {
        if (database) {
            const std::vector<Core::PgRow> rows = database->Query(sql);
            return rows.empty() || rows[0].empty() || !rows[0][0] ? "" : *rows[0][0];
        }
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
        std::string first;
        char* error = nullptr;
        const auto take = [](void* out, int columns, char** values, char**) {
            auto& text = *static_cast<std::string*>(out);
            if (text.empty() && columns > 0 && values[0]) text = values[0];
            return 0;
        };
        EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), take, &first, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(raw);
        return first;
    }

    int LoggedEdits() { return std::atoi(Sql("SELECT count(*) FROM node_edits WHERE seq > 0").c_str()); }

    void Both(const std::string& below, const std::string& json) {
        AdminSet("PlayerData/u1" + below, json);
        AdminSet("PlayerQuestData/u1" + below, json);
    }
};

struct EditCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> writes;  // below the record, JSON
    std::vector<std::string> reads;                           // below the record ("" for it)
    std::optional<std::string> firstRead;                     // what the first read gives
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

std::string Below(const std::string& path) { return path.empty() ? "" : "/" + path; }

struct WritesBelowARecord : RecordEditsFixture, testing::WithParamInterface<EditCase> {};

TEST_P(WritesBelowARecord, ReadBackAsWritingTheRecordWholeDid) {
    const EditCase& c = GetParam();
    Both("", BaseRecord());
    for (const auto& [path, json] : c.writes) Both(Below(path), json);
    EXPECT_GT(LoggedEdits(), 0) << "the writes were stored whole, so the case shows nothing";
    for (const std::string& read : c.reads) {
        EXPECT_EQ(AdminGet("PlayerData/u1" + Below(read)), AdminGet("PlayerQuestData/u1" + Below(read)))
            << "reading " << read;
    }
    EXPECT_EQ(AdminGet("PlayerData/u1" + Below(c.reads.at(0))), c.firstRead);
    // The top's read and the whole tree's hold the record as its own read does.
    const auto inTop = [this](const std::string& top) -> std::optional<std::string> {
        const std::optional<std::string> all = AdminGet(top);
        if (!all) return std::nullopt;
        const auto parsed = nlohmann::ordered_json::parse(*all);
        return parsed.contains("u1") ? std::optional<std::string>(parsed["u1"].dump()) : std::nullopt;
    };
    EXPECT_EQ(inTop("PlayerData"), AdminGet("PlayerData/u1"));
    const auto root = core->GetRoot(Identity::Admin());
    ASSERT_TRUE(root.Ok()) << root.error;
    const auto tree = nlohmann::ordered_json::parse(root.value.value_or("{}"));
    const std::optional<std::string> fromRoot = tree.contains("PlayerData") && tree["PlayerData"].contains("u1")
                                                    ? std::optional<std::string>(tree["PlayerData"]["u1"].dump())
                                                    : std::nullopt;
    EXPECT_EQ(fromRoot, AdminGet("PlayerData/u1"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WritesBelowARecord,
    testing::Values(
        EditCase{"a child and a grandchild",
                 {{"obj/a/b", "5"}, {"obj/d", R"({"e":1})"}},
                 {"obj", "", "obj/a", "obj/a/b", "obj/d/e", "missing"},
                 R"({"a":{"b":5},"c":2,"d":{"e":1}})"},
        EditCase{"a parent written over its children",
                 {{"obj/a/b", "5"}, {"obj/a/x", "1"}, {"obj", R"({"z":1})"}, {"obj/y", "2"}},
                 {"obj", "", "obj/a", "obj/z"},
                 R"({"z":1,"y":2})"},
        EditCase{"children removed until their parent is gone",
                 {{"obj/c", "null"}, {"obj/a/b", "null"}},
                 {"obj", "", "obj/a"},
                 std::nullopt},
        EditCase{
            "a leaf made an object, then emptied", {{"leaf/x", "1"}, {"leaf/x", "null"}}, {"leaf", ""}, std::nullopt},
        EditCase{"a removal below a leaf", {{"leaf/x", "null"}}, {"leaf", ""}, R"("s")"},
        EditCase{"a child written again after a removal made its parent anew",
                 {{"obj/a/b", "7"}, {"obj/a/b", "null"}, {"obj/c", "null"}, {"obj/a/b", "8"}, {"leaf", "1"}},
                 {"obj", ""},
                 R"({"a":{"b":8}})"},
        EditCase{"array elements by index and past the end",
                 {{"list/1", "9"}, {"list/5", "7"}},
                 {"list", "list/1", "list/5", ""},
                 R"({"0":1,"1":9,"2":3,"5":7})"},
        EditCase{"empty values remove",
                 {{"obj/a", "{}"}, {"obj/c", "[]"}, {"new", "null"}},
                 {"obj", "", "new"},
                 std::nullopt},
        EditCase{"everything removed",
                 {{"bulk", "null"}, {"leaf", "null"}, {"list", "null"}, {"obj", "null"}},
                 {"", "obj"},
                 std::nullopt},
        EditCase{"a new child written again after a sibling keeps its place",
                 {{"obj/k", "1"}, {"obj/l", "2"}, {"obj/k", "3"}},
                 {"obj", ""},
                 R"({"a":{"b":1},"c":2,"k":3,"l":2})"},
        EditCase{"one child written again and again",
                 {{"obj/a/b", "1"}, {"obj/q", "1"}, {"obj/a/b", "2"}, {"obj/a", R"({"b":3})"}, {"obj/a/b", "4"}},
                 {"obj", ""},
                 R"({"a":{"b":4},"c":2,"q":1})"}),
    [](const testing::TestParamInfo<EditCase>& info) { return TestSupport::CaseName(info.param.name); });

// The first write of a record's child stored nothing but the change; once the changes logged
// are as large as the record, the record is written whole again and its log emptied.
TEST_F(RecordEditsFixture, TheLogIsFoldedIntoTheRecordOnceAsLargeAsIt) {
    AdminSet("PlayerData/u1", BaseRecord());
    const std::string child = R"({"text":")" + std::string(1000, 'x') + R"("})";
    bool folded = false;
    for (int i = 0; i < 12; ++i) {
        AdminSet("PlayerData/u1/part" + std::to_string(i), child);
        const int logged = LoggedEdits();
        const int recordBytes = std::atoi(Sql("SELECT length(value) FROM nodes WHERE path = 'PlayerData/u1'").c_str());
        EXPECT_LT(logged * 1000, recordBytes) << "after write " << i;
        folded = folded || logged == 0;
    }
    EXPECT_TRUE(folded);
    const auto record = nlohmann::json::parse(*AdminGet("PlayerData/u1"));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(record["part" + std::to_string(i)]["text"].get<std::string>().size(), 1000u);
}

TEST_F(RecordEditsFixture, AWholeWriteOfTheRecordDropsItsLog) {
    AdminSet("PlayerData/u1", BaseRecord());
    AdminSet("PlayerData/u1/obj/a/b", "5");
    ASSERT_GT(LoggedEdits(), 0);
    AdminSet("PlayerData/u1", R"({"obj":{"c":3}})");
    EXPECT_EQ(LoggedEdits(), 0);
    EXPECT_EQ(AdminGet("PlayerData/u1"), R"({"obj":{"c":3}})");
    AdminSet("PlayerData", "null");
    EXPECT_EQ(AdminGet("PlayerData/u1"), std::nullopt);
}

// Subscribers at, above and below the written paths hear each change of their value once.
TEST_F(RecordEditsFixture, SubscribersHearWhatTheWritesBelowTheRecordChanged) {
    AdminSet("PlayerData/u1", BaseRecord());
    const std::vector<std::string> watched = {"PlayerData", "PlayerData/u1", "PlayerData/u1/obj",
                                              "PlayerData/u1/obj/a/b", "PlayerData/u1/leaf"};
    std::vector<Recorder> recorders(watched.size());
    for (size_t i = 0; i < watched.size(); ++i)
        ASSERT_TRUE(core->Subscribe(Identity::Admin(), watched[i], recorders[i].Callback()).Ok());
    const std::vector<std::pair<std::string, std::string>> writes = {
        {"obj/a/b", "5"}, {"obj/c", "null"}, {"leaf", "null"}, {"obj/a/b", "5"}, {"obj", R"({"a":{"b":6}})"}};
    for (const auto& [path, json] : writes) AdminSet("PlayerData/u1/" + path, json);
    ASSERT_GT(LoggedEdits(), 0);
    // Counted with the first value; the repeated write changes nothing.
    const std::vector<size_t> heard = {5, 5, 4, 3, 2};
    for (size_t i = 0; i < watched.size(); ++i) {
        ASSERT_FALSE(recorders[i].values.empty());
        EXPECT_EQ(recorders[i].values.back(), AdminGet(watched[i])) << watched[i];
        EXPECT_EQ(recorders[i].values.size(), heard[i]) << watched[i];
    }
}

// A conditional write below a record is judged by the value there, changes logged included.
TEST_F(RecordEditsFixture, ConditionalWritesSeeTheLoggedChanges) {
    AdminSet("PlayerData/u1", BaseRecord());
    AdminSet("PlayerData/u1/obj/a/b", "5");
    const std::vector<std::pair<std::string, std::string>> cases = {{"PlayerData/u1/none", "1"},
                                                                    {"PlayerData/u1/obj/a/b", "7"},
                                                                    {"PlayerData/u1/obj", R"({"a":{"b":8}})"},
                                                                    {"PlayerData/u1", R"({"coin":3})"}};
    int change = 10;
    for (const auto& [path, json] : cases) {
        SCOPED_TRACE(path);
        const std::string stale = Core::ETagOf(AdminGet(path));
        // A change at every path of the list, logged below the record.
        AdminSet("PlayerData/u1/obj/a/b", std::to_string(++change));
        AdminSet("PlayerData/u1/none", std::to_string(change));
        auto refused = core->SetTagged(Identity::Admin(), path, json, stale);
        EXPECT_FALSE(refused.Ok());
        EXPECT_EQ(refused.error, Core::etagMismatch);
        auto written = core->SetTagged(Identity::Admin(), path, json, Core::ETagOf(AdminGet(path)));
        ASSERT_TRUE(written.Ok()) << written.error;
        EXPECT_EQ(written.value, Core::ETagOf(AdminGet(path)));
        EXPECT_EQ(AdminGet(path), json);
    }
}

// A friend reads the public part of the record as the owner's own writes below it left it.
TEST_F(RecordEditsFixture, AFriendReadsThePublicPartWithTheChangesLogged) {
    AdminSet("PlayerData/u1", BaseRecord());
    AdminSet("PlayerData/u2", R"({"playerId":"u2","friends":[{"playerId":"u1"}]})");
    ASSERT_TRUE(core->Set(Identity::User("u1"), "PlayerData/u1/coin", "42").Ok());
    ASSERT_TRUE(core->Set(Identity::User("u1"), "PlayerData/u1/playerName", R"("ann")").Ok());
    ASSERT_GT(LoggedEdits(), 0);
    auto seen = core->Get(Identity::User("u2"), "PlayerData/u1");
    ASSERT_TRUE(seen.Ok()) << seen.error;
    EXPECT_EQ(seen.value, R"({"coin":42,"playerName":"ann"})");
}

// Another core on the same database hears of the writes below a record with their values.
TEST_F(RecordEditsFixture, AnotherCoreOnTheDatabaseHearsTheChanges) {
    AdminSet("PlayerData/u1", BaseRecord());
    auto other = Open(Stored());
    ASSERT_TRUE(other);
    Recorder record;
    Recorder child;
    ASSERT_TRUE(other->Subscribe(Identity::Admin(), "PlayerData/u1", record.Callback()).Ok());
    ASSERT_TRUE(other->Subscribe(Identity::Admin(), "PlayerData/u1/obj/a", child.Callback()).Ok());
    AdminSet("PlayerData/u1/obj/a/b", "5");
    AdminSet("PlayerData/u1/leaf", "null");
    ASSERT_GT(LoggedEdits(), 0);
    const std::optional<std::string> expected = AdminGet("PlayerData/u1");
    // The SQLite core looks when asked; the PostgreSQL one hears on its own thread.
    for (int i = 0; i < 1000 && record.values.back() != expected; ++i) {
        ASSERT_TRUE(other->NoticeOtherWriters().Ok());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(record.values.back(), expected);
    EXPECT_EQ(child.values.back(), R"({"b":5})");
    auto read = other->Get(Identity::Admin(), "PlayerData/u1/obj/a/b");
    ASSERT_TRUE(read.Ok()) << read.error;
    EXPECT_EQ(read.value, "5");
}

// A database made before the changes were logged beside the records opens with every record
// and takes writes below them the new way.
TEST_F(RecordEditsFixture, ADatabaseOfTheEarlierFormatKeepsEveryRecord) {
    AdminSet("PlayerData/u1", BaseRecord());
    AdminSet("PlayerData/u2", R"({"coin":7})");
    AdminSet("PlayerQuestData/u1", R"({"firebase_anchor":"a"})");
    AdminSet("Version", R"("1.0")");
    const std::optional<std::string> before = *core->GetRoot(Identity::Admin()).value;
    core.reset();
    // The earlier format: no log, no triggers, and (SQLite) schema version 3.
    if (database) {
        for (const char* sql : {"DROP TABLE node_edits", "DROP TRIGGER record_rewritten ON nodes",
                                "DROP FUNCTION mv_record_rewritten()", "DROP FUNCTION mv_record_edited()"}) {
            database->Query(sql);
        }
    } else {
        Sql("DROP TABLE node_edits; DROP TRIGGER record_rewritten_on_insert; DROP TRIGGER record_rewritten_on_update; "
            "DROP TRIGGER record_rewritten_on_delete; PRAGMA user_version=3;");
    }
    core = Open(Stored());
    ASSERT_TRUE(core);
    EXPECT_EQ(*core->GetRoot(Identity::Admin()).value, before);
    if (!database) { EXPECT_EQ(Sql("PRAGMA user_version"), "4"); }
    AdminSet("PlayerData/u1/obj/a/b", "5");
    EXPECT_EQ(LoggedEdits(), 1);
    AdminSet("PlayerData/u1", R"({"coin":1})");  // the trigger that drops the log is there again
    EXPECT_EQ(LoggedEdits(), 0);
    AdminSet("PlayerData/u2/coin", "8");
    core.reset();
    core = Open(Stored());
    ASSERT_TRUE(core);
    EXPECT_EQ(AdminGet("PlayerData/u1"), R"({"coin":1})");
    EXPECT_EQ(AdminGet("PlayerData/u2"), R"({"coin":8})");
    EXPECT_EQ(AdminGet("PlayerQuestData/u1"), R"({"firebase_anchor":"a"})");
}

// `mealvillaged migrate` moves a file's records into PostgreSQL with their logged changes.
TEST_F(RecordEditsFixture, MigratingAFileIntoPostgresKeepsTheLoggedChanges) {
    if (!database) GTEST_SKIP() << "moves a file into PostgreSQL";
    core.reset();
    file = (TempFolder("file") / "game.sqlite").string();
    {
        Core::CoreOptions options = Options(file);
        auto local = Open(options);
        ASSERT_TRUE(local);
        ASSERT_TRUE(local->Set(Identity::Admin(), "PlayerData/u1", BaseRecord()).Ok());
        ASSERT_TRUE(local->Set(Identity::Admin(), "PlayerData/u1/obj/a/b", "5").Ok());
        ASSERT_TRUE(local->Set(Identity::Admin(), "PlayerData/u1/leaf", "null").Ok());
    }
    const std::string log = (TempFolder("log") / "migrate.txt").string();
    const std::string command = std::string(MV_SERVED_BINARY) + " migrate --from '" + file + "' --to '" +
                                database->Url() + "' >'" + log + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Core::CoreOptions options = Options();
    options.postgresUrl = database->Url();
    core = Open(options);
    ASSERT_TRUE(core);
    EXPECT_EQ(AdminGet("PlayerData/u1/obj/a/b"), "5");
    EXPECT_EQ(AdminGet("PlayerData/u1/leaf"), std::nullopt);
    EXPECT_EQ(LoggedEdits(), 2);
}

}  // namespace
