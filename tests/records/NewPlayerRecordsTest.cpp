/*
 * Checks the records a new player starts with, both as they are written and as they come back from
 * the database. Each record is built, turned into JSON and compared as text, or first passed
 * through AsStored, which applies the empty-value rule, and then parsed again. The round trips
 * show which fields a reader must expect to be absent after a save.
 */
#include "records/NewPlayerRecords.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/EmptyValues.h"
#include "records/RecordJson.h"

namespace {

// What the database hands back after a write: its empty-value rule applied.
std::string AsStored(const std::string& json) {
    // The ordered JSON type keeps the keys in written order, so the returned text can be compared
    // exactly.
    auto value = nlohmann::ordered_json::parse(json);
    Common::DropEmptyValues(value);
    return value.dump();
}

TEST(NewPlayerRecords, WrittenInTheListedShape) {
    const auto json = nlohmann::ordered_json::parse(ToJson(GetInitializedPlayerData("u1", "a@b.c")));
    // Parsing the expected text removes its layout before the comparison. Number forms still
    // count: coins written as 2000.0 would not match 2000.
    const auto expected = nlohmann::ordered_json::parse(R"({
      "areas":[{"name":"","buildings":[
        {"name":"","level":1,"brokenness":0},{"name":"","level":1,"brokenness":0},
        {"name":"","level":1,"brokenness":0},{"name":"","level":1,"brokenness":0},
        {"name":"","level":1,"brokenness":0},{"name":"","level":1,"brokenness":0}]}],
      "coin":2000,"playerName":"a@b.c","playerId":"u1","areaLevel":0,"charge":1,"shield":0,
      "energy":30,"star":0,"PPURL":"",
      "menu":{"revenge":[],"inbox":{"unreadCount":0,"unreadMessages":[]}},
      "friends":[]})");
    EXPECT_EQ(json.dump(), expected.dump());  // dump compares key order too
}

TEST(NewPlayerRecords, RoundTripThroughTheDatabaseDropsTheEmptyFriendsList) {
    const PlayerData made = GetInitializedPlayerData("u1", "a@b.c");
    const auto read = FromJson<PlayerData>(AsStored(ToJson(made)));
    ASSERT_TRUE(read.Ok()) << read.error;
    // Parsing without an error and having a record are checked separately, since the lines below
    // dereference the record.
    ASSERT_TRUE(read.record);
    const PlayerData& back = *read.record;
    ASSERT_TRUE(back.areas);
    ASSERT_EQ(back.areas->size(), 1u);
    ASSERT_TRUE((*back.areas)[0].buildings);
    ASSERT_EQ((*back.areas)[0].buildings->size(), 6u);
    for (const Building& building : *(*back.areas)[0].buildings) {
        EXPECT_EQ(building.level, 1);
        EXPECT_EQ(building.brokenness, 0);
    }
    EXPECT_EQ(back.coin, 2000);
    EXPECT_EQ(back.energy, 30);
    EXPECT_EQ(back.shield, 0);
    EXPECT_EQ(back.charge, 1);
    // The empty list was dropped on the way, so it reads back as absent rather than empty; code
    // that adds a friend must create the list first.
    EXPECT_FALSE(back.friends);
    ASSERT_TRUE(back.menu);
    ASSERT_TRUE(back.menu->inbox);
    EXPECT_EQ(back.menu->inbox->unreadCount, 0);
    // The menu itself survives because its inbox keeps an unread count, and a zero is not dropped;
    // the empty revenge list inside it is.
    EXPECT_FALSE(back.menu->revenge);
}

TEST(NewPlayerRecords, QuestRecordSurvivesTheDatabaseThanksToItsAnchors) {
    // Each meal keeps its anchor field through the rule, so the object around it is not empty and
    // stays.
    const std::string stored = AsStored(ToJson(GetInitializedQuestData()));
    EXPECT_EQ(stored, R"({"breakfast":{"firebase_anchor":""},"lunch":{"firebase_anchor":""},)"
                      R"("dinner":{"firebase_anchor":""},"firebase_anchor":""})");
    const auto read = FromJson<PlayerQuestData>(stored);
    ASSERT_TRUE(read.record);
    ASSERT_TRUE(read.record->breakfast);
    // The meal is present but its submissions are not, so a reader has to test for them.
    EXPECT_FALSE(read.record->breakfast->allSubmissions);
}

}  // namespace
