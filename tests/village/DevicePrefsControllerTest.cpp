/*
 * Checks what is remembered on the device: which meal submissions were already sent today, and the
 * saved sign-in. The runtime's clock is fixed at a known instant, so a test moves time by setting
 * the clock or its local offset. Logging a meal writes month and day as two integers under keys
 * built from meal and kind; a later query compares them with the current local date and, on a
 * match, also queues a tip in the framework's shared queue. The e-mail goes to the plain
 * preferences and the password to the protected store.
 */
#include <gtest/gtest.h>

#include "engine/Clock.h"
#include "engine/Prefs.h"
#include "engine/Runtime.h"
#include "framework/RFrameWork.h"
#include "records/QuestTypes.h"
#include "village/DevicePrefsController.h"

namespace {

constexpr QuestType Meals[] = {QuestType::Breakfast, QuestType::Lunch, QuestType::Dinner};
constexpr QuestSubmissionType Kinds[] = {QuestSubmissionType::Photo, QuestSubmissionType::Text};

// 2024-03-05 12:00:00 UTC, read in UTC.
constexpr double FifthOfMarch = 1709640000;
constexpr double OneDay = 24 * 3600;

struct DevicePrefsControllerTest : testing::Test {
    Engine::Runtime runtime;
    DevicePrefsController* prefs = nullptr;

    void SetUp() override {
        // A zero offset and a fixed time make the local date 5 March on whatever machine the tests
        // run.
        runtime.GetClock().SetLocalOffset(0);
        runtime.GetClock().SetFixed(FifthOfMarch);
        prefs = runtime.CreateNode("DevicePrefsController")->AddComponent<DevicePrefsController>();
    }
    std::deque<std::string>& Tips() { return Lumenkit::RFrameWork::Instance()->tipsQueue; }
    // Asks for all six pairs. Each true answer also queues a tip, so a call can change what Tips()
    // holds.
    int TrueKinds() {
        int count = 0;
        for (QuestType qt : Meals)
            for (QuestSubmissionType qst : Kinds) count += prefs->HasLoggedInMealToday(qt, qst);
        return count;
    }
};

TEST_F(DevicePrefsControllerTest, RegistersItselfWhenCreated) { EXPECT_EQ(DevicePrefsController::instance(), prefs); }

// Meal number, then kind number, each padded to three digits: Lunch 1 and Text 1 give q001001,
// with m for the month and d for the day. Marks already on a device are found only while this
// format stays the same.
TEST_F(DevicePrefsControllerTest, MealKeysAreThePrefixWithThreeDigitNumbers) {
    const std::pair<QuestType, QuestSubmissionType> pairs[] = {
        {QuestType::Breakfast, QuestSubmissionType::Photo}, {QuestType::Breakfast, QuestSubmissionType::Text},
        {QuestType::Lunch, QuestSubmissionType::Photo},     {QuestType::Lunch, QuestSubmissionType::Text},
        {QuestType::Dinner, QuestSubmissionType::Photo},    {QuestType::Dinner, QuestSubmissionType::Text}};
    const char* expected[] = {"q000000", "q000001", "q001000", "q001001", "q002000", "q002001"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(DevicePrefsController::MealMonthKey(pairs[i].first, pairs[i].second), std::string(expected[i]) + "m");
        EXPECT_EQ(DevicePrefsController::MealDayKey(pairs[i].first, pairs[i].second), std::string(expected[i]) + "d");
    }
}

TEST_F(DevicePrefsControllerTest, AFreshDeviceHasSentNoMeal) {
    EXPECT_EQ(TrueKinds(), 0);
    EXPECT_TRUE(Tips().empty());
}

TEST_F(DevicePrefsControllerTest, AMarkMatchesOnlyItsOwnKindOnTheSameDayAndShowsTheTip) {
    prefs->LogInMealToday(QuestType::Lunch, QuestSubmissionType::Text);
    EXPECT_EQ(runtime.GetPrefs().GetInt("q001001m"), 3);
    EXPECT_EQ(runtime.GetPrefs().GetInt("q001001d"), 5);

    EXPECT_TRUE(prefs->HasLoggedInMealToday(QuestType::Lunch, QuestSubmissionType::Text));
    // front() on an empty queue is undefined, so the size is asserted first.
    ASSERT_EQ(Tips().size(), 1u);
    EXPECT_EQ(Tips().front(), "Text already sent to the Lunch mailbox.");
    EXPECT_FALSE(prefs->HasLoggedInMealToday(QuestType::Lunch, QuestSubmissionType::Photo));
    EXPECT_EQ(Tips().size(), 1u);
}

TEST_F(DevicePrefsControllerTest, AMarkMatchesTheSameDayAndMonthAYearLaterButNotTheNextDay) {
    prefs->LogInMealToday(QuestType::Breakfast, QuestSubmissionType::Photo);
    struct Case {
        double when;
        bool matches;
    };
    // The first date differs only in the day, the second only in the month. No year is stored, so
    // the same date in 2025 matches again.
    const Case cases[] = {{FifthOfMarch + OneDay, false},
                          {FifthOfMarch + 31 * OneDay, false},   // 5 April
                          {FifthOfMarch + 365 * OneDay, true}};  // 5 March 2025
    for (const Case& c : cases) {
        runtime.GetClock().SetFixed(c.when);
        EXPECT_EQ(prefs->HasLoggedInMealToday(QuestType::Breakfast, QuestSubmissionType::Photo), c.matches)
            << static_cast<int64_t>(c.when);
    }
    EXPECT_EQ(Tips().back(), "Photo already sent to the Breakfast mailbox.");
}

TEST_F(DevicePrefsControllerTest, TheDayFollowsTheLocalClockNotUtc) {
    runtime.GetClock().SetFixed(FifthOfMarch + 11 * 3600 + 1800);  // 23:30 UTC on the 5th
    prefs->LogInMealToday(QuestType::Dinner, QuestSubmissionType::Photo);
    // The instant stays the same; the offset alone moves it to 00:30 on the 6th, so the mark no
    // longer matches.
    runtime.GetClock().SetLocalOffset(3600);  // already the 6th locally
    EXPECT_FALSE(prefs->HasLoggedInMealToday(QuestType::Dinner, QuestSubmissionType::Photo));
}

TEST_F(DevicePrefsControllerTest, ResettingAllowsEverySubmissionAgain) {
    for (QuestType qt : Meals)
        for (QuestSubmissionType qst : Kinds) prefs->LogInMealToday(qt, qst);
    EXPECT_EQ(TrueKinds(), 6);
    prefs->ResetMeal(QuestType::Dinner, QuestSubmissionType::Text);
    EXPECT_EQ(TrueKinds(), 5);
    prefs->ResetLoggedInMeals();
    EXPECT_EQ(TrueKinds(), 0);
}

TEST_F(DevicePrefsControllerTest, AutoLoginNeedsBothAnEmailAndAProtectedPassword) {
    struct Case {
        const char* email;     // null: absent
        const char* password;  // null: absent
        bool expected;
    };
    const Case cases[] = {{"ann@example.com", nullptr, false},
                          {nullptr, "pw", false},
                          {"ann@example.com", "", false},
                          {"ann@example.com", "pw", true}};
    Engine::Prefs& store = runtime.GetPrefs();
    for (const Case& c : cases) {
        // Clears the protected store too, as the next test shows; otherwise a password from one
        // case would reach the next.
        store.DeleteAll();
        if (c.email) store.SetString("e", c.email);
        if (c.password) store.Protected().Set("p", c.password);
        EXPECT_EQ(prefs->IsAutoLoggedIn(), c.expected)
            << (c.email ? c.email : "-") << " / " << (c.password ? c.password : "-");
    }
}

TEST_F(DevicePrefsControllerTest, SavedCredentialsKeepThePasswordOutOfThePlainStoreAndClearingRemovesIt) {
    prefs->SetAutoLogin("ann@example.com", "pw");
    Engine::Prefs& store = runtime.GetPrefs();
    // The password can be read back through GetPassword, but its key must not exist in the plain
    // store.
    EXPECT_FALSE(store.HasKey("p"));
    EXPECT_EQ(prefs->GetPassword(), "pw");
    EXPECT_EQ(prefs->GetEmail(), "ann@example.com");

    store.DeleteAll();
    EXPECT_FALSE(store.Protected().Get("p"));
    EXPECT_FALSE(prefs->IsAutoLoggedIn());
}

}  // namespace
