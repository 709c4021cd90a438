// The meal streak as the game keeps it: each meal sent counts for the player's local day, the
// quest constants' bonuses are paid the first time the streak reaches them, and all of it
// is kept in the player's quest record.
#include <gtest/gtest.h>

#include "QuestFixture.h"
#include "engine/Clock.h"
#include "quests/StreakText.h"

namespace {

using namespace QuestTesting;

// Seconds in a day, so one Advance(Day) lands at the same time on the next local day.
constexpr int64_t Day = 86400;

struct MealStreakTest : QuestScene {
    void SetUp() override {
        QuestScene::SetUp();
        if (HasFatalFailure()) return;
        // With no offset the local day turns over at the same moment on whatever machine runs the
        // tests.
        runtime.GetClock().SetLocalOffset(0);
        // This has to follow the base SetUp, which puts in a whole new set of quest constants and
        // would discard the table.
        DataInterface::instance()->questConstants->streakBonus = std::vector<StreakBonus>{{3, 300}, {7, 1000}};
    }
    // Sends a note for meal 1 through the game root, with no button involved. The day's limit on
    // notes is kept outside this path, so two sends on one day both go through.
    void SendNote(const char* text) {
        root->submissionType = GameRoot::SubmissionType::Text;
        root->uploadText = text;
        root->AddPendingQuestSubmission(1);
    }
    // A record without a streak reads as a fresh one, so tests can check for 0 before the first
    // meal.
    MealStreak Streak() { return Quests()->streak.value_or(MealStreak{}); }
};

TEST_F(MealStreakTest, ThreeDaysOfMealsPayTheThreeDayBonusOnce) {
    const double coins = Record()->coin;
    // The streak runs 1, 2, 3, 4 over eight sends. The 300 coins fall due on the third day;
    // neither that day's second meal nor the fourth day may pay them again.
    for (int day = 0; day < 4; ++day) {
        SendNote("oats");
        SendNote("soup");  // a second meal that day
        runtime.GetClock().Advance(Day);
    }
    EXPECT_EQ(Streak().current, 4);
    EXPECT_EQ(Streak().best, 4);
    EXPECT_EQ(Record()->coin, coins + 300);
    EXPECT_EQ(std::count(Tips().begin(), Tips().end(), "A 3-day meal streak! +300 coins"), 1);
    Settle();
    const PlayerQuestData stored = StoredQuests();
    ASSERT_TRUE(stored.streak);
    EXPECT_EQ(stored.streak->current, 4);
    EXPECT_EQ(stored.streak->bonusesPaid, std::vector<int32_t>{3});
    EXPECT_EQ(Stored().coin, coins + 300);
}

TEST_F(MealStreakTest, APhotoCountsOnceFiledNotWhileItUploads) {
    // A photo send starts with no submission type, because its address is not known until the
    // upload ends.
    root->submissionType = GameRoot::SubmissionType::None;
    root->AddPendingQuestSubmission(1);
    EXPECT_EQ(Streak().current, 0) << "only a placeholder so far";
    root->uploadImageURL = "https://photos.example.com/a.jpg";
    runtime.Step(0.05f);
    EXPECT_EQ(Streak().current, 1);
}

TEST_F(MealStreakTest, TheQuestPageShowsTheCurrentAndTheBestStreakAndTheNextBonus) {
    Engine::Text* text = nullptr;
    runtime.Build([&] {
        Engine::Node* node = runtime.CreateNode("Streak");
        text = node->AddComponent<Engine::Text>();
        node->AddComponent<StreakText>();
    });
    runtime.Step(0.05f);
    EXPECT_EQ(text->text, "Streak: 0 days \u00b7 Best: 0 days \u00b7 3 more days: +300 coins");
    // The last Advance leaves the clock on the third day with no meal yet. Yesterday's meal keeps
    // the streak at 2, and 3 - 2 leaves 1 day, in the singular.
    for (int day = 0; day < 2; ++day) {
        SendNote("oats");
        runtime.GetClock().Advance(Day);
    }
    runtime.Step(0.05f);
    EXPECT_EQ(text->text, "Streak: 2 days \u00b7 Best: 2 days \u00b7 1 more day: +300 coins")
        << "today's meal may still come";
    // Now a whole day has passed without a meal, so the shown streak falls to 0 while the best
    // stays 2.
    runtime.GetClock().Advance(Day);
    runtime.Step(0.05f);
    EXPECT_EQ(text->text, "Streak: 0 days \u00b7 Best: 2 days \u00b7 3 more days: +300 coins");
    // The third day pays the 3-day bonus, so the next one named is the 7-day one, 7 - 3 = 4 days
    // off.
    for (int day = 0; day < 3; ++day) {
        SendNote("soup");
        runtime.GetClock().Advance(Day);
    }
    runtime.Step(0.05f);
    EXPECT_EQ(text->text, "Streak: 3 days \u00b7 Best: 3 days \u00b7 4 more days: +1000 coins")
        << "the 3-day one is paid";
    DataInterface::instance()->questConstants->streakBonus.reset();
    runtime.Step(0.05f);
    EXPECT_EQ(text->text, "Streak: 3 days \u00b7 Best: 3 days") << "no bonus left to name";
}

struct NextBonusCase {
    const char* name;
    int32_t current;
    std::vector<int32_t> paid;
    std::optional<int32_t> next;  // its days
};

TEST(StreakNextBonus, IsTheNearestOneAheadNotYetPaid) {
    // The list is out of order on purpose, and its 10-day entry is worth 0 coins. With 3 and 7
    // paid the answer must be 30, so an entry worth nothing is passed over.
    const Records::List<StreakBonus> bonuses = std::vector<StreakBonus>{{30, 5000}, {7, 1000}, {3, 300}, {10, 0}};
    for (const NextBonusCase& c :
         {NextBonusCase{"from nothing", 0, {}, 3}, NextBonusCase{"one day short", 2, {}, 3},
          NextBonusCase{"just reached", 3, {3}, 7}, NextBonusCase{"a new run, paid before", 1, {3, 7}, 30},
          NextBonusCase{"beyond them all", 31, {3, 7, 30}, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        MealStreak streak;
        // With nothing paid the field is left as constructed, which covers a record that has never
        // stored a bonus.
        if (!c.paid.empty()) streak.bonusesPaid = c.paid;
        const std::optional<StreakBonus> next = StreakText::NextBonus(streak, c.current, bonuses);
        EXPECT_EQ(next ? std::optional(next->days) : std::nullopt, c.next);
    }
    EXPECT_FALSE(StreakText::NextBonus(MealStreak{}, 0, std::nullopt));
}

}  // namespace
