/*
 * Checks how game records are written as JSON text by ToJson and read back by FromJson. Writing
 * turns unset texts, lists and records into empty values, while reading leaves whatever the text
 * lacks at its construction default, so a round trip can turn unset into empty. A read ends with a
 * record, with an error, or with neither, which is why tests look at the record itself before
 * using it and not just at Ok(). Malformed inputs run through one parameterised test that also
 * expects the path of the offending field in the error.
 */
#include "records/RecordJson.h"

#include <gtest/gtest.h>

#include "support/CaseName.h"

namespace {

TEST(RecordJson, UnsetTextsListsAndRecordsAreWrittenAsEmptyValuesNeverNull) {
    const std::string json = ToJson(PlayerData{});
    EXPECT_EQ(json.find("null"), std::string::npos) << json;
    // The whole text is compared, so this pins the key order as well as the defaults: charge
    // starts at 1 while the other numbers start at 0.
    EXPECT_EQ(json, R"({"areas":[],"coin":0,"playerName":"","playerId":"","areaLevel":0,"charge":1,)"
                    R"("shield":0,"energy":0,"star":0,"PPURL":"",)"
                    R"("menu":{"revenge":[],"inbox":{"unreadCount":0,"unreadMessages":[]}},"friends":[]})");
    // The anchor of a reply has a non-empty default, so it is written although nothing set it.
    EXPECT_EQ(ToJson(QuestUnseenReplies{}),
              R"({"time":0,"submissionId":"","text":"","gift":[],"firebase_anchor":"test"})");
}

TEST(RecordJson, MissingKeysKeepConstructionDefaults) {
    const auto player = FromJson<PlayerData>(R"({"coin":5})");
    ASSERT_TRUE(player.record);
    EXPECT_EQ(player.record->charge, 1);
    EXPECT_FALSE(player.record->friends);
    EXPECT_FALSE(player.record->playerName);

    const auto reply = FromJson<QuestUnseenReplies>(R"({"text":"Well done"})");
    ASSERT_TRUE(reply.record);
    EXPECT_EQ(reply.record->firebase_anchor, "test");

    // The field of the same name starts empty in this record type, so the two types must not share
    // one default.
    const auto quest = FromJson<ChildQuest>("{}");
    ASSERT_TRUE(quest.record);
    EXPECT_EQ(quest.record->firebase_anchor, "");
}

TEST(RecordJson, EmptyTextIsSetAndDistinctFromUnset) {
    const auto read = FromJson<Friend>(R"({"playerName":"","playerId":"x"})");
    ASSERT_TRUE(read.record);
    // Compares with a set but empty text; the PPURL check below shows that a missing key stays
    // unset instead.
    EXPECT_EQ(read.record->playerName, std::string());
    EXPECT_FALSE(read.record->PPURL);
}

TEST(RecordJson, UnknownKeysAndNullsAreIgnored) {
    // Two different cases: "colour" is no field of the record, while "name" is one whose null
    // counts as if the key were missing.
    const auto read = FromJson<Building>(R"({"level":3,"colour":"red","name":null})");
    ASSERT_TRUE(read.Ok());
    EXPECT_EQ(read.record->level, 3);
    EXPECT_FALSE(read.record->name);
}

TEST(RecordJson, AbsentEmptyOrNullTextIsNoRecord) {
    // Nothing stored is no error: Ok() is true and yet there is no record, so Ok() alone doesn't
    // allow a caller to dereference it.
    for (const char* text : {"", "  \n", "null"}) {
        const auto read = FromJson<PlayerData>(text);
        EXPECT_TRUE(read.Ok()) << text;
        EXPECT_FALSE(read.record) << text;
    }
}

TEST(RecordJson, NumbersAcceptEveryJsonSpellingThatFits) {
    // 30.0 fits the integer field because its fraction is zero; the bad inputs below show that 1.5
    // doesn't.
    const auto read = FromJson<PlayerData>(R"({"coin":37.5,"energy":30.0,"star":-2})");
    ASSERT_TRUE(read.Ok()) << read.error;
    EXPECT_EQ(read.record->coin, 37.5);
    EXPECT_EQ(read.record->energy, 30);
    EXPECT_EQ(read.record->star, -2);
    // The first 23 characters are 12 for the opening brace and the areas, then 11 for the coin, so
    // the fraction must survive writing.
    EXPECT_EQ(ToJson(*read.record).substr(0, 23), R"({"areas":[],"coin":37.5)");
}

// An input text and a piece of the error message that it must produce.
struct BadInput {
    const char* json;
    const char* field;
};
// GoogleTest finds this by argument-dependent lookup and prints the JSON text instead of the raw
// bytes of the struct.
void PrintTo(const BadInput& input, std::ostream* out) { *out << input.json; }

class RecordJsonBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(RecordJsonBadInput, IsReportedWithTheFieldsName) {
    const auto read = FromJson<PlayerData>(GetParam().json);
    EXPECT_FALSE(read.Ok());
    // One bad field anywhere rejects the whole read; no partly filled record comes out.
    EXPECT_FALSE(read.record);
    EXPECT_NE(read.error.find(GetParam().field), std::string::npos) << read.error;
}

// The quotes inside the expected paths matter: with the closing quote, "areas[0].buildings" can't
// match a longer path below it. The large numbers sit just outside their range: 4294967296 is 2^32
// and would wrap to 0 in 32 bits, 2147483648.0 is one above the signed 32-bit maximum, and
// 9223372036854775808.0 is 2^63, one above the signed 64-bit maximum. An error at the top level
// has no field, so it is reported as "(record)" or as invalid JSON.
INSTANTIATE_TEST_SUITE_P(
    WrongTypes, RecordJsonBadInput,
    testing::Values(
        BadInput{R"({"coin":"abc"})", "\"coin\""}, BadInput{R"({"areas":[{"buildings":7}]})", "\"areas[0].buildings\""},
        BadInput{R"({"areas":[{"buildings":[{},{"level":"1"}]}]})", "\"areas[0].buildings[1].level\""},
        BadInput{R"({"charge":1.5})", "\"charge\""}, BadInput{R"({"energy":4294967296})", "\"energy\""},
        BadInput{R"({"energy":2147483648.0})", "\"energy\""},
        BadInput{R"({"menu":{"revenge":[{"attackTime":9223372036854775808.0}]}})", "\"menu.revenge[0].attackTime\""},
        BadInput{R"({"playerName":12})", "\"playerName\""}, BadInput{R"({"menu":{"inbox":[]}})", "\"menu.inbox\""},
        BadInput{R"({"friends":{"a":1}})", "\"friends\""}, BadInput{R"([1,2])", "(record)"},
        BadInput{R"({"coin":)", "not valid JSON"}),
    TestSupport::PrintedName());

TEST(RecordJson, BrokenUtf8InATextIsWrittenReplacedInsteadOfFailing) {
    PlayerData record;
    // The byte 0xFF never occurs in valid UTF-8. The hex escape ends at the @ because that is no
    // hex digit.
    record.playerName = std::string("ann\xff@example.com");
    std::string json;
    ASSERT_NO_THROW(json = ToJson(record));
    const auto read = FromJson<PlayerData>(json);
    ASSERT_TRUE(read.Ok()) << read.error;
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character; the text around the broken
    // byte is kept.
    EXPECT_EQ(read.record->playerName, "ann\xEF\xBF\xBD@example.com");
}

TEST(RecordJson, QuestRecordsRoundTrip) {
    PlayerQuestData quest;
    ChildQuest lunch;
    QuestSubmission submission;
    submission.time = 1700000000;
    submission.submissionId = "u11700000000";
    submission.imageUrl = "https://x/y.jpg";
    submission.pending = true;
    lunch.allSubmissions = std::vector<QuestSubmission>{submission};
    QuestUnseenReplies reply;
    reply.text = "Nice";
    reply.gift = std::vector<Gifts>{Gifts{std::string("coin"), 50}};
    lunch.unseenReplies = std::vector<QuestUnseenReplies>{reply};
    quest.lunch = lunch;

    const auto read = FromJson<PlayerQuestData>(ToJson(quest));
    ASSERT_TRUE(read.record);
    // Unset parts come back set to empty values, everything given comes back equal.
    submission.text = std::string();
    // The list took a copy of the submission, so setting its text after that changes only the
    // expected value, not what was written.
    EXPECT_EQ(read.record->lunch->allSubmissions, std::vector<QuestSubmission>{submission});
    EXPECT_EQ(read.record->lunch->unseenReplies->at(0).gift, reply.gift);
    // Breakfast was never set, but it was written as an empty record and so comes back set.
    EXPECT_TRUE(read.record->breakfast);
}

TEST(RecordJson, ConstantsBodyIsAListOfTexts) {
    const auto read = FromJson<QuestConstants>(R"({"dinner":{"name":"Dinner","body":["a","b"]}})");
    ASSERT_TRUE(read.record);
    EXPECT_EQ(read.record->dinner->body, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(read.record->breakfast);
    // One element of the wrong type fails the whole read; it is not skipped.
    EXPECT_FALSE(FromJson<QuestConstants>(R"({"dinner":{"body":[1]}})").Ok());
}

// Records stored before the streak, the reminders, the streak bonuses and the replies taken
// keep their shape until one of them is set; once set they travel like any other field.
TEST(RecordJson, LaterFieldsAreWrittenOnlyOnceSet) {
    EXPECT_EQ(ToJson(PlayerQuestData{}).find("streak"), std::string::npos);
    EXPECT_EQ(ToJson(PlayerQuestData{}).find("reminders"), std::string::npos);
    EXPECT_EQ(ToJson(QuestConstants{}).find("streakBonus"), std::string::npos);

    PlayerQuestData quest;
    // The values are positional, so their order must follow the fields, as the JSON expected below
    // spells out.
    quest.streak = MealStreak{4, 9, 1700000000, -18000, std::vector<int32_t>{3}};
    quest.reminders = std::vector<MealReminder>{MealReminder{1, true, 12, 30}};
    const std::string json = ToJson(quest);
    // The later fields come after firebase_anchor, so the part of the text that older records have
    // keeps its order.
    EXPECT_NE(json.find(R"("firebase_anchor":"","streak":{"current":4,"best":9,"lastMealTime":1700000000,)"
                        R"("lastOffset":-18000,"bonusesPaid":[3]},"reminders":[{"meal":1,"on":true,"hour":12,)"
                        R"("minute":30}]})"),
              std::string::npos)
        << json;
    const auto read = FromJson<PlayerQuestData>(json);
    ASSERT_TRUE(read.record);
    EXPECT_EQ(read.record->streak, quest.streak);
    EXPECT_EQ(read.record->reminders, quest.reminders);

    const auto constants = FromJson<QuestConstants>(R"({"streakBonus":[{"days":3,"coin":200},{"days":7}]})");
    ASSERT_TRUE(constants.record);
    // The second bonus gives no coin, so it keeps the default 0.
    EXPECT_EQ(constants.record->streakBonus, (std::vector<StreakBonus>{{3, 200}, {7, 0}}));
    EXPECT_FALSE(FromJson<PlayerQuestData>(R"({"streak":{"current":"many"}})").Ok());

    EXPECT_EQ(ToJson(ChildQuest{}).find("pastReplies"), std::string::npos);
    ChildQuest meal;
    QuestUnseenReplies taken;
    taken.text = "well done";
    taken.submissionId = "p1";
    Gifts coins;
    coins.type = "coin";
    coins.amount = 150;
    taken.gift = std::vector<Gifts>{coins};
    meal.pastReplies = std::vector<QuestUnseenReplies>{taken};
    const auto past = FromJson<ChildQuest>(ToJson(meal));
    ASSERT_TRUE(past.record);
    EXPECT_EQ(past.record->pastReplies, meal.pastReplies);
}

}  // namespace
