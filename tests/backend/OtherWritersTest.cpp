/*
 * Opens two cores on one SQLite file and writes through one while the other reads, subscribes or
 * authenticates, to check that neither works from a stale picture of the file. Reads and session
 * checks must show the other core's change at once, whereas subscribers hear of it only when their
 * core calls NoticeOtherWriters. The later tests have both cores update one list from two threads,
 * and check that a failed update leaves the stored value as it was.
 */
#include "CoreFixture.h"

#include <thread>

#include <nlohmann/json.hpp>

namespace {

using Core::Identity;

// Two cores on one database file, as the game and mealvillaged are two processes on one.
struct OtherWriters : CoreFixture {
    std::unique_ptr<Core::BackendCore> game;
    std::unique_ptr<Core::BackendCore> tool;

    // The path is made once and handed to both cores, so that what tool writes lands in the file
    // game reads.
    void SetUp() override {
        CoreFixture::SetUp();
        const std::string file = (TempFolder("db") / "backend.sqlite").string();
        game = Open(Options(file));
        tool = Open(Options(file));
    }

    // Serves as the change function of Update: it gets the stored text and returns the new one. A
    // missing value counts as an empty array, so the first call with 5 gives [5] and a next one
    // with 6 gives [5,6].
    static Core::Result<std::string> Append(const std::optional<std::string>& json, int value) {
        nlohmann::json list = json ? nlohmann::json::parse(*json) : nlohmann::json::array();
        list.push_back(value);
        return Core::Result<std::string>::Of(list.dump());
    }
};

TEST_F(OtherWriters, ARecordReadAgainShowsAnotherProcesssChange) {
    const auto read = [this](const std::string& path) { return game->Get(Identity::Admin(), path).value; };
    // The padding makes the record large beside a change of coin, so the small writes below are
    // logged beside the row instead of being folded into it at once.
    ASSERT_TRUE(
        game->Set(Identity::Admin(), "PlayerData/u1", R"({"coin":1,"pad":")" + std::string(2000, 'x') + R"("})").Ok());
    // Reading before tool writes matters: if game answered later reads from what it saw here, they
    // would still give 1.
    ASSERT_EQ(read("PlayerData/u1/coin"), "1");
    // The same length of text, then a change logged beside the row, then the row removed.
    ASSERT_TRUE(tool->Set(Identity::Admin(), "PlayerData/u1/coin", "2").Ok());
    EXPECT_EQ(read("PlayerData/u1/coin"), "2");
    // The row is replaced by text exactly as long as the first, since 1 and 3 are both one digit.
    // Comparing lengths would not reveal the change.
    ASSERT_TRUE(
        tool->Set(Identity::Admin(), "PlayerData/u1", R"({"coin":3,"pad":")" + std::string(2000, 'x') + R"("})").Ok());
    EXPECT_EQ(read("PlayerData/u1/coin"), "3");
    ASSERT_TRUE(tool->Set(Identity::Admin(), "PlayerData/u1/coin", "4").Ok());
    EXPECT_EQ(read("PlayerData/u1/coin"), "4");
    // Writing null removes the record, so the path below it has no value at all rather than a JSON
    // null.
    ASSERT_TRUE(tool->Set(Identity::Admin(), "PlayerData/u1", "null").Ok());
    EXPECT_EQ(read("PlayerData/u1/coin"), std::nullopt);
}

TEST_F(OtherWriters, AChangeCommittedByAnotherProcessReachesTheSubscribersOnTheNextLook) {
    Recorder lunch;
    Recorder other;
    ASSERT_TRUE(game->Subscribe(Identity::Admin(), "PlayerQuestData/u1", lunch.Callback()).Ok());
    ASSERT_TRUE(game->Subscribe(Identity::Admin(), "PlayerQuestData/u2", other.Callback()).Ok());
    // Subscribing delivers the present value straight away, even with nothing stored, so the
    // counts below start at 1.
    ASSERT_EQ(lunch.values.size(), 1u);

    ASSERT_TRUE(game->NoticeOtherWriters().Ok());  // nobody wrote
    EXPECT_EQ(lunch.values.size(), 1u);

    ASSERT_TRUE(tool->Set(Identity::Admin(), "PlayerQuestData/u1", R"({"firebase_anchor":"a"})").Ok());
    EXPECT_EQ(lunch.values.size(), 1u);  // not until the game looks
    ASSERT_TRUE(game->NoticeOtherWriters().Ok());
    ASSERT_EQ(lunch.values.size(), 2u);
    EXPECT_EQ(lunch.values.back(), R"({"firebase_anchor":"a"})");
    EXPECT_EQ(other.values.size(), 1u);  // its value did not change

    ASSERT_TRUE(game->NoticeOtherWriters().Ok());
    EXPECT_EQ(lunch.values.size(), 2u);  // once per change

    // The game's own writes are notified as they happen, and not again on the next look.
    ASSERT_TRUE(game->Set(Identity::Admin(), "PlayerQuestData/u1", R"({"firebase_anchor":"b"})").Ok());
    ASSERT_EQ(lunch.values.size(), 3u);
    // This write gives the next look something to deliver. That the count for u1 stays at 3 then
    // shows that the look passes over the game's own write while it reports tool's.
    ASSERT_TRUE(tool->Set(Identity::Admin(), "PlayerQuestData/u2", R"({"firebase_anchor":"c"})").Ok());
    ASSERT_TRUE(game->NoticeOtherWriters().Ok());
    EXPECT_EQ(lunch.values.size(), 3u);
    EXPECT_EQ(other.values.size(), 2u);

    ASSERT_TRUE(tool->Set(Identity::Admin(), "PlayerQuestData/u1", "null").Ok());
    ASSERT_TRUE(game->NoticeOtherWriters().Ok());
    // A removal reaches the subscriber as an empty optional.
    EXPECT_EQ(lunch.values.back(), std::nullopt);
}

TEST_F(OtherWriters, ASessionEndedByAnotherProcessIsRefusedAtOnce) {
    auto session = game->CreateAccount("ann@example.com", "secret123");
    ASSERT_TRUE(session.Ok());
    // Both ways of checking a token succeed first, so anything game remembers from a success is in
    // place when tool ends the session.
    ASSERT_TRUE(game->AuthenticateAll({session.value.idToken})[0].Ok());
    ASSERT_TRUE(game->Authenticate(session.value.idToken).Ok());
    ASSERT_TRUE(tool->SignOut(session.value.idToken).Ok());
    // No NoticeOtherWriters call comes between, so the refusal can't depend on one.
    EXPECT_FALSE(game->AuthenticateAll({session.value.idToken})[0].Ok());
    EXPECT_FALSE(game->Authenticate(session.value.idToken).Ok());
}

TEST_F(OtherWriters, UpdatesFromTwoProcessesAtOnceLoseNothing) {
    constexpr int Each = 40;
    // A failed ASSERT in here leaves only the lambda, so the thread ends early and the joins below
    // still run.
    std::thread first([&] {
        for (int i = 0; i < Each; ++i)
            ASSERT_TRUE(
                game->Update(Identity::Admin(), "Counts/list", [i](const auto& json) { return Append(json, i); }).Ok());
    });
    std::thread second([&] {
        for (int i = 0; i < Each; ++i)
            ASSERT_TRUE(
                tool->Update(Identity::Admin(), "Counts/list", [i](const auto& json) { return Append(json, 100 + i); })
                    .Ok());
    });
    first.join();
    second.join();
    auto stored = game->Get(Identity::Admin(), "Counts/list");
    ASSERT_TRUE(stored.Ok() && stored.value) << stored.error;
    // One thread adds 0 to 39 and the other 100 to 139, 80 values in all. If both cores read the
    // same list before either wrote, one append would be overwritten and the count would fall
    // short.
    EXPECT_EQ(nlohmann::json::parse(*stored.value).size(), 2u * Each);
}

TEST_F(OtherWriters, AFailedChangeWritesNothing) {
    ASSERT_TRUE(game->Set(Identity::Admin(), "Counts/list", "[1]").Ok());
    auto refused = game->Update(Identity::Admin(), "Counts/list", [](const auto&) {
        return Core::Result<std::string>::Fail("the submission is answered already");
    });
    // The change function's own error text comes back to the caller unaltered.
    EXPECT_EQ(refused.error, "the submission is answered already");
    // Here the function reports success but its text is cut-off JSON, so it is Update that has to
    // reject it.
    auto garbled = game->Update(Identity::Admin(), "Counts/list",
                                [](const auto&) { return Core::Result<std::string>::Of("[1,"); });
    EXPECT_FALSE(garbled.Ok());
    EXPECT_EQ(game->Get(Identity::Admin(), "Counts/list").value, "[1]");
}

}  // namespace
