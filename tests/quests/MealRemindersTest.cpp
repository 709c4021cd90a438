// The daily meal reminders: kept in the quest record, set in their window, shown at their
// local time of day through the app's notifier unless the meal was sent that day.
#include <gtest/gtest.h>

#include "QuestFixture.h"
#include "engine/App.h"
#include "engine/Clock.h"
#include "engine/InputField.h"
#include "engine/Text.h"
#include "quests/MealReminderWatcher.h"
#include "quests/RemindersWnd.h"
#include "support/CaseName.h"

namespace {

using namespace QuestTesting;

// In seconds, like the clock and the times in the quest record.
constexpr int64_t Hour = 3600;
constexpr int64_t Midnight = 1700438400;  // 2023-11-20 00:00 UTC

// from, to and due are UTC seconds, and offset is what is added to UTC to get local time. due is
// empty when the reminder's time does not fall in the span.
struct DueCase {
    const char* name;
    int32_t hour, minute;
    int64_t from, to, offset;
    std::optional<int64_t> due;
};
// GoogleTest uses this overload to print a case, so it shows the case's name instead of its bytes.
void PrintTo(const DueCase& c, std::ostream* out) { *out << c.name; }

class ReminderDue : public testing::TestWithParam<DueCase> {};

// The span excludes its start and includes its end. When one check begins where the last one
// ended, a reminder on the border is thus found once: neither twice nor missed.
TEST_P(ReminderDue, FallsAtItsLocalTimeOfDay) {
    const DueCase& c = GetParam();
    EXPECT_EQ(MealReminderWatcher::DueBetween(MealReminder{1, true, c.hour, c.minute}, c.from, c.to, c.offset), c.due);
}

// With an offset of -5 hours, 12:30 local is 17:30 UTC. At +9 hours, 7:00 local is 22:00 UTC on
// the day before, hence Midnight - 2 * Hour. The span from 23:49 to 00:01 must still find 23:50,
// so looking at the day of its end alone would not do.
INSTANTIATE_TEST_SUITE_P(Cases, ReminderDue,
                         testing::Values(DueCase{"crossed", 12, 30, Midnight + 12 * Hour, Midnight + 13 * Hour, 0,
                                                 Midnight + 12 * Hour + 1800},
                                         DueCase{"exactly at the end", 12, 30, Midnight + 12 * Hour,
                                                 Midnight + 12 * Hour + 1800, 0, Midnight + 12 * Hour + 1800},
                                         DueCase{"exactly at the start is past", 12, 30, Midnight + 12 * Hour + 1800,
                                                 Midnight + 13 * Hour, 0, std::nullopt},
                                         DueCase{"not yet", 12, 30, Midnight + 11 * Hour, Midnight + 12 * Hour, 0,
                                                 std::nullopt},
                                         DueCase{"the local time, not UTC", 12, 30, Midnight + 17 * Hour,
                                                 Midnight + 18 * Hour, -5 * Hour, Midnight + 17 * Hour + 1800},
                                         DueCase{"yesterday's, across midnight", 23, 50, Midnight - 600 - 60,
                                                 Midnight + 60, 0, Midnight - 600},
                                         DueCase{"early morning east of UTC", 7, 0, Midnight - 3 * Hour,
                                                 Midnight - Hour, 9 * Hour, Midnight - 2 * Hour}),
                         TestSupport::PrintedName());

struct TimeCase {
    const char* name;
    const char* text;
    // Hour and minute, or empty when the text is refused.
    std::optional<std::pair<int32_t, int32_t>> parsed;
};
void PrintTo(const TimeCase& c, std::ostream* out) { *out << c.name; }

class ReminderTime : public testing::TestWithParam<TimeCase> {};

// One or two digits for the hour, a colon and exactly two digits for the minute, within 0 to 23
// and 0 to 59. Blanks around the time are ignored; other text such as "pm" or a sign makes it
// invalid.
TEST_P(ReminderTime, IsHoursAndMinutes) { EXPECT_EQ(RemindersWnd::ParseTime(GetParam().text), GetParam().parsed); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ReminderTime,
    testing::Values(TimeCase{"two digits each", "12:30", std::pair{12, 30}},
                    TimeCase{"one digit hour", "7:05", std::pair{7, 5}},
                    TimeCase{"blanks around", " 07:05 ", std::pair{7, 5}},
                    TimeCase{"midnight", "00:00", std::pair{0, 0}}, TimeCase{"last minute", "23:59", std::pair{23, 59}},
                    TimeCase{"hour 24", "24:00", std::nullopt}, TimeCase{"minute 60", "12:60", std::nullopt},
                    TimeCase{"one digit minute", "12:5", std::nullopt}, TimeCase{"no colon", "1230", std::nullopt},
                    TimeCase{"empty", "", std::nullopt}, TimeCase{"negative", "-1:30", std::nullopt},
                    TimeCase{"pm", "12:30pm", std::nullopt}, TimeCase{"three digit hour", "123:00", std::nullopt}),
    TestSupport::PrintedName());

struct MealReminders : QuestScene {
    // Title and body of each notification, collected by the notifier that SetUp installs.
    std::vector<std::pair<std::string, std::string>> notes;
    RemindersWnd* window = nullptr;
    Engine::Node* badge = nullptr;
    Engine::Node* questWindow = nullptr;

    void SetUp() override {
        QuestScene::SetUp();
        // A failed assertion in the base SetUp only returns from that function, so it has to be
        // checked here before root and the rest are used.
        if (HasFatalFailure()) return;
        // With no offset, local time equals UTC on whatever machine runs the tests, and the clock
        // stands at 12:00. The times in the tests below count from there.
        runtime.GetClock().SetLocalOffset(0);
        runtime.GetClock().SetFixed(Midnight + 12 * Hour);
        runtime.GetApp().SetNotifier(
            [this](const std::string& title, const std::string& body) { notes.emplace_back(title, body); });
        // The reminders are for a player who is already in the game, so the flag is set before the
        // watcher's first frame.
        root->hasInitialized = true;
        runtime.Build([&] {
            auto* watcher = runtime.CreateNode("MealReminders")->AddComponent<MealReminderWatcher>();
            watcher->gameRoot = root;
            badge = runtime.CreateNode("ReminderBadge");
            badge->SetActive(false);
            questWindow = runtime.CreateNode("TaskWnd");
            questWindow->SetActive(false);
            watcher->badge = badge;
            watcher->questWindow = questWindow;
            Engine::Node* node = runtime.CreateNode("RemindersWnd");
            window = node->AddComponent<RemindersWnd>();
            // Meals are counted from 0 here and in MealReminder: 0 is breakfast, 1 lunch and 2
            // dinner, unlike the quest numbers that start at 1.
            for (size_t i = 0; i < 3; ++i) {
                window->timeFields[i] =
                    node->CreateChild("Time" + std::to_string(i))->AddComponent<Engine::InputField>();
                Engine::Node* toggle = node->CreateChild("Toggle" + std::to_string(i));
                toggle->AddComponent<Engine::Text>();
                window->toggleLabels[i] = toggle;
            }
        });
        // One frame at noon, so that the watcher has already run when a test starts to move the
        // clock.
        runtime.Step(0.05f);
    }
    // Lets time pass a minute at a time with a frame after each. One big jump would not do,
    // because a reminder crossed in a single long gap counts as missed. A length that is not a
    // whole number of minutes is rounded up.
    void Pass(int64_t seconds) {
        for (int64_t s = 0; s < seconds; s += 60) {
            runtime.GetClock().Advance(60);
            runtime.Step(0.05f);
        }
    }
    std::string Toggle(size_t meal) { return window->toggleLabels[meal]->GetComponent<Engine::Text>()->text; }
};

// Choosing a time switches the reminder on by itself, while switching one on without a time takes
// the default, 19:00 for dinner. Opening the window alone leaves the reminder off.
TEST_F(MealReminders, ATimeChosenTurnsTheReminderOnAndIsKeptInTheQuestRecord) {
    window->OpenWnd();
    EXPECT_EQ(window->timeFields[1]->GetText(), "12:30") << "the default before one is chosen";
    EXPECT_EQ(Toggle(1), "Off");
    window->SetReminderTime(1, "12:45");
    window->ToggleReminder(2);
    EXPECT_EQ(Toggle(1), "On");
    EXPECT_EQ(Toggle(2), "On");
    EXPECT_EQ(window->timeFields[2]->GetText(), "19:00");
    Settle();
    const PlayerQuestData stored = StoredQuests();
    EXPECT_EQ(stored.reminders, (std::vector<MealReminder>{{1, true, 12, 45}, {2, true, 19, 0}}));
    window->ToggleReminder(1);
    EXPECT_EQ(Toggle(1), "Off");
    Settle();
    // Switching off keeps the entry and its 12:45, so the chosen time is not lost.
    EXPECT_EQ(StoredQuests().reminders->front(), (MealReminder{1, false, 12, 45}));
}

// The count goes up when a reminder gets switched on, by its toggle or by a valid new time.
// Opening the window, switching off and a refused time leave it as it was.
TEST_F(MealReminders, SwitchingAReminderOnIsWhenNotificationsAreAskedFor) {
    int asked = 0;
    runtime.GetApp().SetNotificationAsker([&asked] { ++asked; });
    window->OpenWnd();
    EXPECT_EQ(asked, 0) << "not on opening the window";
    window->ToggleReminder(0);
    EXPECT_EQ(asked, 1);
    window->ToggleReminder(0);
    EXPECT_EQ(asked, 1) << "not on switching it off";
    window->SetReminderTime(2, "18:15");
    EXPECT_EQ(asked, 2) << "a time chosen switches the reminder on";
    window->SetReminderTime(0, "25:00");
    EXPECT_EQ(asked, 2) << "not for a time refused";
}

// Setting the time that the field already shows must do nothing. Otherwise just leaving the field
// would turn the default 12:30 into a chosen reminder, or switch a reminder back on that the
// player had turned off.
TEST_F(MealReminders, LeavingATimeFieldAsItWasChangesNothing) {
    window->OpenWnd();
    // Counted after opening, so that a save made before this point does not matter to the
    // comparison.
    const int writes = QuestWrites();
    window->SetReminderTime(1, window->timeFields[1]->GetText());
    EXPECT_EQ(Toggle(1), "Off");
    EXPECT_EQ(QuestWrites(), writes);
    window->SetReminderTime(1, "12:45");
    window->ToggleReminder(1);
    window->SetReminderTime(1, "12:45");
    EXPECT_EQ(Toggle(1), "Off") << "a reminder switched off stays off";
}

// The field goes back to breakfast's default of 08:00, and the quest record does not even get an
// empty reminder list.
TEST_F(MealReminders, ABadTimeIsRefusedWithATipAndChangesNothing) {
    window->OpenWnd();
    const int writes = QuestWrites();
    window->SetReminderTime(0, "25:00");
    EXPECT_EQ(Tips().back(), RemindersWnd::BadTimeTip);
    EXPECT_EQ(window->timeFields[0]->GetText(), "08:00");
    EXPECT_EQ(QuestWrites(), writes);
    EXPECT_FALSE(Quests()->reminders);
}

TEST_F(MealReminders, AReminderShowsOnceAtItsTimeUnlessTheMealWasSentThatDay) {
    // Breakfast at 12:10 is switched off, dinner is due at 12:20 and lunch at 12:30, so all three
    // times fall within the 40 minutes that pass from noon.
    Quests()->reminders = std::vector<MealReminder>{{1, true, 12, 30}, {2, true, 12, 20}, {0, false, 12, 10}};
    Submissions(QuestType::Dinner) = {Submission(true)};
    // Sent at 09:00 the same day, which silences dinner's reminder for this day only.
    Submissions(QuestType::Dinner).front().time = static_cast<int32_t>(Midnight + 9 * Hour);
    Pass(40 * 60);
    ASSERT_EQ(notes.size(), 1u) << "breakfast's is off, dinner was sent today";
    EXPECT_EQ(notes[0], (std::pair<std::string, std::string>{"Meal Village",
                                                             "Time for lunch! Send a photo or a note of your meal."}));
    EXPECT_EQ(Tips().back(), "Time for lunch! Send a photo or a note of your meal.");
    // From 12:40 to 12:40 the next day both dinner and lunch come due once, which makes 1 + 2
    // notifications.
    Pass(24 * Hour);
    EXPECT_EQ(notes.size(), 3u) << "the next day: lunch, and dinner, not sent that day";
}

TEST_F(MealReminders, AReminderShownStaysMarkedUntilThePlayerOpensTheQuestWindow) {
    Quests()->reminders = std::vector<MealReminder>{{1, true, 12, 30}};
    // It is 12:20 after this and 12:40 after the next 20 minutes, so the 12:30 reminder falls
    // between the two checks.
    Pass(20 * 60);
    ASSERT_EQ(notes.size(), 0u);
    EXPECT_FALSE(badge->ActiveSelf());
    Pass(20 * 60);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(badge->ActiveSelf());
    Pass(Hour);
    EXPECT_TRUE(badge->ActiveSelf()) << "long after the tip is gone";
    // Opening the quest window is what clears the mark; it must not come back when the window
    // closes, as the check an hour later shows.
    questWindow->SetActive(true);
    runtime.Step(0.05f);
    EXPECT_FALSE(badge->ActiveSelf());
    questWindow->SetActive(false);
    Pass(Hour);
    EXPECT_FALSE(badge->ActiveSelf());
    // Shown while the player is looking already: nothing to mark.
    questWindow->SetActive(true);
    // Carries the clock past 12:30 of the next day with the quest window open: the notification is
    // still sent, but no mark is set.
    Pass(24 * Hour);
    EXPECT_EQ(notes.size(), 2u);
    EXPECT_FALSE(badge->ActiveSelf());
}

TEST_F(MealReminders, AReminderMissedWhileTheMachineSleptIsNotShownLate) {
    Quests()->reminders = std::vector<MealReminder>{{1, true, 12, 30}};
    // From 12:00 to 14:00 in one jump with a single frame after it, as after a sleep. 12:30 lies
    // in the gap, but the gap is too long for the reminder to be shown.
    runtime.GetClock().Advance(2 * Hour);
    runtime.Step(0.05f);
    EXPECT_TRUE(notes.empty());
    // Nor is one whose time had passed when the player entered the game.
    root->hasInitialized = false;
    runtime.Step(0.05f);
    runtime.GetClock().SetFixed(Midnight + 36 * Hour + 60);
    root->hasInitialized = true;
    Pass(60);
    EXPECT_TRUE(notes.empty());
}

}  // namespace
