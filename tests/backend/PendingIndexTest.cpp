/*
 * Writes quest records through the core and checks the queue of pending submissions that
 * PendingReviews builds from them. An entry of the queue is named by player, meal and position in
 * allSubmissions, as in ann/dinner/2, and the queue runs by time across all players. The tests
 * cover how it follows writes at different depths, how pages join up, who may read it, and how it
 * is restored on open after its table and a trigger were damaged.
 */
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "CoreFixture.h"

namespace {

using Core::Identity;
using Json = nlohmann::json;

// The id is derived from the time, so Entry(300, true) has the submissionId x300, and entries with
// different times are distinct.
Json Entry(int64_t time, bool pending, const std::string& text = "meal") {
    return {{"time", time}, {"submissionId", "x" + std::to_string(time)}, {"text", text}, {"pending", pending}};
}

std::string Record(const Json& meals) { return meals.dump(); }

class PendingIndex : public CoreFixture {
public:
    // An identity the queue is open to. A player's identity, with both flags false, is refused
    // further down.
    Identity reviewer{"r1", false, true};

    // A refused call is recorded as a failure and gives a JSON null, so this suits only calls that
    // should succeed. Tests of refusals call PendingReviews directly.
    Json Page(const std::string& after = "", int64_t limit = 100) {
        Core::Result<std::string> page = core->PendingReviews(reviewer, after, limit);
        EXPECT_TRUE(page.Ok()) << page.error;
        return page.Ok() ? Json::parse(page.value) : Json();
    }
    std::vector<std::string> Refs(const Json& page) { return page.value("pending", std::vector<std::string>{}); }
};

TEST_F(PendingIndex, FollowsEveryWriteOfTheQuestRecords) {
    // Of Bob's two entries only the one still pending may show up.
    AdminSet("PlayerQuestData/bob", Record({{"lunch", {{"allSubmissions", {Entry(300, true), Entry(100, false)}}}}}));
    AdminSet("PlayerQuestData/ann",
             Record({{"dinner", {{"allSubmissions", {Entry(200, true), 7, Entry(250, true)}}}},
                     {"breakfast", {{"allSubmissions", {{{"time", "soon"}, {"pending", true}}}}}},
                     {"supper", {{"allSubmissions", {Entry(1, true)}}}},
                     {"lunch", "not a meal"}}));
    // The same shape under PlayerData must not be listed, which the total of 4 confirms.
    AdminSet("PlayerData/bob", R"({"coin": 5, "lunch": {"allSubmissions": [{"time": 1, "pending": true}]}})");
    Json page = Page();
    // A time that is not a number sorts first. The stray 7 in dinner is skipped but keeps its
    // position, so the entry after it is still number 2, and supper is left out although its entry
    // is pending.
    EXPECT_EQ(Refs(page), (std::vector<std::string>{"ann/breakfast/0", "ann/dinner/0", "ann/dinner/2", "bob/lunch/0"}));
    EXPECT_EQ(page["total"], 4);
    EXPECT_EQ(page["records"]["bob"]["lunch"]["allSubmissions"][0]["time"], 300);
    EXPECT_FALSE(page.contains("next"));

    // An answer, a write below the record, a removed record and a whole new top.
    AdminSet("PlayerQuestData/bob/lunch/allSubmissions/0/pending", "false");
    // This puts a pending entry in place of the 7. Its time of 50 sets it ahead of dinner/0 with
    // 200, so order within a meal goes by time and not by position.
    AdminSet("PlayerQuestData/ann/dinner/allSubmissions/1", Entry(50, true).dump());
    EXPECT_EQ(Refs(Page()),
              (std::vector<std::string>{"ann/breakfast/0", "ann/dinner/1", "ann/dinner/0", "ann/dinner/2"}));
    AdminSet("PlayerQuestData/ann", "null");
    EXPECT_EQ(Refs(Page()), std::vector<std::string>{});
    // Replacing the whole top also drops Bob's record, which no earlier step removed, and leaves
    // Eve's as the only one.
    AdminSet("PlayerQuestData", Json{{"eve", {{"lunch", {{"allSubmissions", {Entry(9, true)}}}}}}}.dump());
    EXPECT_EQ(Refs(Page()), std::vector<std::string>{"eve/lunch/0"});
}

TEST_F(PendingIndex, PagesGoOnWhereTheLastEnded) {
    // The times are 10 to 14 for the first entries and 20 to 24 for the second, so in order all
    // five first entries come before any second one.
    for (int player = 0; player < 5; ++player) {
        AdminSet("PlayerQuestData/p" + std::to_string(player),
                 Record({{"lunch", {{"allSubmissions", {Entry(10 + player, true), Entry(20 + player, true)}}}}}));
    }
    std::vector<std::string> all;
    std::string after;
    int pages = 0;
    // An empty cursor asks for the first page, and a page without next ends the loop. The limit of
    // 10 stops it if the cursor never moves on.
    do {
        Json page = Page(after, 3);
        for (const std::string& ref : Refs(page)) all.push_back(ref);
        after = page.value("next", "");
        ++pages;
    } while (!after.empty() && pages < 10);
    // Ten entries at three a page make 3, 3, 3 and 1.
    EXPECT_EQ(pages, 4);
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all.front(), "p0/lunch/0");
    EXPECT_EQ(all[4], "p4/lunch/0");
    EXPECT_EQ(all.back(), "p4/lunch/1");
}

TEST_F(PendingIndex, OnlyThoseWhoReadEveryQuestRecordSeeTheQueue) {
    const std::string player = NewUser("pat@example.com");
    AdminSet("PlayerQuestData/" + player, Record({{"lunch", {{"allSubmissions", {Entry(1, true)}}}}}));
    EXPECT_TRUE(core->PendingReviews(Identity::Admin(), "", 10).Ok());
    // Having a submission of one's own in the queue gives no right to read it.
    const Core::Result<std::string> refused = core->PendingReviews(Identity{player, false, false}, "", 10);
    EXPECT_FALSE(refused.Ok());
    EXPECT_TRUE(refused.error.starts_with("permission denied")) << refused.error;
    // Each pair has one bad part: a cursor of the wrong form with a usable limit, then limits of 0
    // and 5000 with a good cursor.
    for (const auto& [after, limit] : {std::pair{std::string("1/a"), 10}, {std::string(), 0}, {std::string(), 5000}}) {
        EXPECT_FALSE(core->PendingReviews(reviewer, after, limit).Ok()) << after << " " << limit;
    }
}

TEST_F(PendingIndex, IsMadeAgainOnOpenWhenPartOfItIsGone) {
    const std::filesystem::path file = TempFolder("pending-index") / "core.sqlite";
    core = Open(Options(file.string()));
    AdminSet("PlayerQuestData/ann", Record({{"lunch", {{"allSubmissions", {Entry(5, true)}}}}}));
    // The core is closed before the file is changed by hand, and the index is mended when it opens
    // again.
    core.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "DROP TRIGGER pending_on_update; DELETE FROM pending_submissions;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    core = Open(Options(file.string()));
    EXPECT_EQ(Refs(Page()), std::vector<std::string>{"ann/lunch/0"});
    // The filled table alone would pass the check above. This write shows that updates are
    // followed again, for which the dropped trigger has to be back.
    AdminSet("PlayerQuestData/ann/lunch/allSubmissions/0/pending", "false");
    EXPECT_EQ(Refs(Page()), std::vector<std::string>{});
}

}  // namespace
