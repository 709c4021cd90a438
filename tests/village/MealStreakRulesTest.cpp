/*
 * Checks the rules that turn meal times into a streak of days and into bonuses. Each meal is a UTC
 * time plus the local offset at that moment, and AfterMeal folds it into the streak returned for
 * the previous meal, so meals are fed in time order. Current then tells what to show at a given
 * time, and TakeBonuses gives out the rewards reached and remembers them in the streak. The tables
 * concentrate on the edges of a day, on changes of time zone and on repeated payment.
 */
#include "village/MealStreakRules.h"

#include <gtest/gtest.h>

#include "support/CaseName.h"

namespace {

constexpr int64_t Day = 86400;
constexpr int64_t Hour = 3600;
// Midnight UTC at the start of a day; the meals below are hours from it.
constexpr int64_t Monday = 1700438400;  // 2023-11-20 00:00 UTC

struct Meal {
    int64_t at;      // UTC seconds
    int64_t offset;  // local time minus UTC, seconds
};

struct StreakCase {
    const char* name;
    std::vector<Meal> meals;
    int32_t current;
    int32_t best;
};
// Lets GoogleTest print the case's name; it must stay in the same namespace as StreakCase to be
// found.
void PrintTo(const StreakCase& c, std::ostream* out) { *out << c.name; }

class MealStreakRules : public testing::TestWithParam<StreakCase> {};

TEST_P(MealStreakRules, CountsLocalCalendarDaysWithAMeal) {
    MealStreak streak;
    // The offset belongs to the meal and not to the streak, so two meals in a row can be counted
    // in different zones.
    for (const Meal& meal : GetParam().meals) streak = MealStreaks::AfterMeal(streak, meal.at, meal.offset);
    EXPECT_EQ(streak.current, GetParam().current);
    EXPECT_EQ(streak.best, GetParam().best);
}

// Local days can jump or go back in flight. Athens to New York goes from Tuesday 01:30 to Monday
// 20:30, and a meal on Tuesday at 15:00 still leaves the streak at 1, because that local day was
// already counted. Honolulu to Kiritimati goes from Sunday 23:00 to Tuesday 01:00 within two
// hours; the skipped date is not a missed day, so the streak is 2. In the last case the same
// flight takes two days longer and lands on Thursday, which does break it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MealStreakRules,
    testing::Values(
        StreakCase{"a first meal", {{Monday + 12 * Hour, 0}}, 1, 1},
        StreakCase{
            "three meals in one day", {{Monday + 8 * Hour, 0}, {Monday + 12 * Hour, 0}, {Monday + 19 * Hour, 0}}, 1, 1},
        StreakCase{"three days running",
                   {{Monday + 12 * Hour, 0}, {Monday + Day + 8 * Hour, 0}, {Monday + 2 * Day + 20 * Hour, 0}},
                   3,
                   3},
        StreakCase{
            "late one night, early the next morning", {{Monday + 23 * Hour + 1800, 0}, {Monday + Day + 600, 0}}, 2, 2},
        StreakCase{"a day missed starts again", {{Monday, 0}, {Monday + Day, 0}, {Monday + 3 * Day, 0}}, 1, 2},
        StreakCase{
            "a missed day after a long run keeps the best",
            {{Monday, 0}, {Monday + Day, 0}, {Monday + 2 * Day, 0}, {Monday + 4 * Day, 0}, {Monday + 5 * Day, 0}},
            2,
            3},
        // Monday 23:30 in New York is Tuesday 04:30 UTC: the local day counts, not the UTC one.
        StreakCase{"two local days in one UTC day",
                   {{Monday + Day + 4 * Hour + 1800, -5 * Hour}, {Monday + Day + 14 * Hour, -5 * Hour}},
                   2,
                   2},
        StreakCase{"two UTC days in one local day",
                   {{Monday + 23 * Hour, 2 * Hour}, {Monday + Day + 20 * Hour, 2 * Hour}},
                   1,
                   1},
        // Flying west: 01:30 in Athens, then two hours later in New York, still the day before there.
        StreakCase{
            "flying west stays on the day", {{Monday + Day - 1800, 2 * Hour}, {Monday + Day + 5400, -5 * Hour}}, 1, 1},
        StreakCase{
            "flying west gains no day",
            {{Monday + Day - 1800, 2 * Hour}, {Monday + Day + 5400, -5 * Hour}, {Monday + Day + 20 * Hour, -5 * Hour}},
            1,
            1},
        // Flying east: 23:00 in Honolulu, two hours later it is the day after next in Kiritimati.
        StreakCase{
            "flying east breaks nothing", {{Monday + 9 * Hour, -10 * Hour}, {Monday + 11 * Hour, 14 * Hour}}, 2, 2},
        // 20:00 in London, then breakfast in Tokyo the next two mornings (23:00 UTC the night before).
        StreakCase{"three local days after flying east",
                   {{Monday + 20 * Hour, 0}, {Monday + 23 * Hour, 9 * Hour}, {Monday + Day + 23 * Hour, 9 * Hour}},
                   3,
                   3},
        StreakCase{"the next local day after flying east, then home",
                   {{Monday + 20 * Hour, 0}, {Monday + 23 * Hour, 9 * Hour}, {Monday + 2 * Day + 8 * Hour, 0}},
                   3,
                   3},
        StreakCase{"a day missed in both zones starts again",
                   {{Monday + 9 * Hour, -10 * Hour}, {Monday + 2 * Day + 11 * Hour, 14 * Hour}},
                   1,
                   1}),
    TestSupport::PrintedName());

// The meals fall on days 0, 1 and 2. All of day 3 still shows 3, because a meal may yet come, and
// the first second of day 4 shows 0. The best value stays at 3, as an expired run does not erase
// it.
TEST(MealStreakShown, StaysWhileTodayOrYesterdayHadAMealThenIsZero) {
    MealStreak streak;
    for (int day = 0; day < 3; ++day) streak = MealStreaks::AfterMeal(streak, Monday + day * Day + 12 * Hour, 0);
    EXPECT_EQ(MealStreaks::Current(streak, Monday + 2 * Day + 23 * Hour, 0), 3);
    EXPECT_EQ(MealStreaks::Current(streak, Monday + 3 * Day + 23 * Hour, 0), 3) << "today's meal may still come";
    EXPECT_EQ(MealStreaks::Current(streak, Monday + 4 * Day, 0), 0);
    EXPECT_EQ(MealStreaks::Current(MealStreak{}, Monday, 0), 0);
    EXPECT_EQ(streak.best, 3);
}

// Reduces the bonuses to their day counts, so that the tests can compare which were paid and in
// what order.
std::vector<int32_t> Days(const std::vector<StreakBonus>& bonuses) {
    std::vector<int32_t> days;
    for (const StreakBonus& bonus : bonuses) days.push_back(bonus.days);
    return days;
}

TEST(MealStreakBonus, EachIsPaidOnceWhenTheStreakFirstReachesIt) {
    // Listed out of order on purpose. Over ten days only 3 and 7 come due: 30 is out of reach, and
    // the entry for 0 days must never be paid although every streak is above it.
    const Records::List<StreakBonus> bonuses = std::vector<StreakBonus>{{30, 5000}, {7, 1000}, {3, 300}, {0, 99}};
    MealStreak streak;
    std::vector<int32_t> paid;
    for (int day = 0; day < 10; ++day) {
        streak = MealStreaks::AfterMeal(streak, Monday + day * Day, 0);
        // Taking is not a mere query: the call notes the paid day counts in streak.bonusesPaid,
        // and that is why AfterMeal has to carry the list along from meal to meal.
        const std::vector<int32_t> now = Days(MealStreaks::TakeBonuses(streak, bonuses));
        paid.insert(paid.end(), now.begin(), now.end());
        // A second meal the same day pays nothing more.
        streak = MealStreaks::AfterMeal(streak, Monday + day * Day + Hour, 0);
        EXPECT_TRUE(MealStreaks::TakeBonuses(streak, bonuses).empty()) << "day " << day;
    }
    EXPECT_EQ(paid, (std::vector<int32_t>{3, 7}));
    // A new run after a missed day reaches 3 again: paid already.
    for (int day = 12; day < 15; ++day) {
        // The last meal was on day 9, so day 12 starts again at 1 and day 14 reaches 3. The bonus
        // for 3 is still in the paid list and is not given a second time.
        streak = MealStreaks::AfterMeal(streak, Monday + day * Day, 0);
        EXPECT_TRUE(MealStreaks::TakeBonuses(streak, bonuses).empty()) << "day " << day;
    }
    EXPECT_EQ(streak.current, 3);
    EXPECT_EQ(streak.bonusesPaid, (std::vector<int32_t>{3, 7}));
    // A configuration without a bonus list is valid and pays nothing.
    EXPECT_TRUE(MealStreaks::TakeBonuses(streak, std::nullopt).empty());
}

TEST(MealStreakBonus, SeveralReachedAtOnceComeFewestDaysFirst) {
    MealStreak streak;
    // Sets the streak by hand to 8 with nothing paid, as when several bonuses fall due in one go.
    // The duplicate row for 3 is paid once, and 3 comes before 7 although it is listed later.
    streak.current = 8;
    streak.lastMealTime = Monday;
    const Records::List<StreakBonus> bonuses = std::vector<StreakBonus>{{7, 1000}, {3, 300}, {3, 300}};
    EXPECT_EQ(Days(MealStreaks::TakeBonuses(streak, bonuses)), (std::vector<int32_t>{3, 7}));
}

TEST(MealStreakDay, NegativeTimesRoundDown) {
    EXPECT_EQ(MealStreaks::LocalDay(0, 0), 0);
    // Integer division in C++ rounds towards zero and would put -1 on day 0, making that day twice
    // as long. Rounding down gives -1.
    EXPECT_EQ(MealStreaks::LocalDay(-1, 0), -1);
    EXPECT_EQ(MealStreaks::LocalDay(Day - 1, 0), 0);
    // The offset is added before dividing: the last second of day 0 plus one second of offset is
    // already day 1, and below, time 0 with an offset of -1 falls on day -1.
    EXPECT_EQ(MealStreaks::LocalDay(Day - 1, 1), 1);
    EXPECT_EQ(MealStreaks::LocalDay(0, -1), -1);
}

}  // namespace
