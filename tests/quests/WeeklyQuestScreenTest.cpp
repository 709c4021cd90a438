/*
 * Runs a weekly quest screen through days and restarts and checks what it shows, stores and pays.
 * The fixture builds the screen from bare nodes and fixes the clock, and each test then clicks the
 * screen's buttons as a player would. State passes from one screen to the next through a JSON
 * file, so rebuilding the screen over the same file stands for a restart. A change of day is made
 * by setting the clock first and then rebuilding and opening a quest, in that order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "QuestFixture.h"
#include "engine/Button.h"
#include "engine/Clock.h"
#include "engine/Image.h"
#include "quests/WeeklyQuestScreen.h"

namespace {

using namespace QuestTesting;
namespace fs = std::filesystem;

// Noon UTC on 3 March 2024 and the days after it; the local offset is pinned to UTC.
constexpr double March3 = 1709467200;
constexpr double Day = 86400;

// A quest's number is its index into both QuestGivers and QuestScrolls. Both screen pointers are
// replaced by MakeScreen, so nothing taken from an earlier screen may be used after it.
struct WeeklyQuestScreenTest : QuestScene {
    fs::path file;
    WeeklyQuestScreen* screen = nullptr;
    Engine::Node* screenNode = nullptr;

    WeeklyQuestScreenTest() {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // The test's own name goes into the file name, so tests do not read each other's progress.
        // A file left by an earlier run is removed, because a quest still active in it would
        // change what the first opening shows.
        file = fs::path(testing::TempDir()) / "mv_weekly" / (std::string(test->name()) + ".json");
        fs::remove(file);
        fs::create_directories(file.parent_path());
    }

    void SetUp() override {
        QuestScene::SetUp();
        // A failed ASSERT in the base SetUp leaves that function alone, so without this check the
        // code below would run on a scene that is not ready.
        if (HasFatalFailure()) return;
        runtime.GetClock().SetLocalOffset(0);
        Today(March3);
        MakeScreen();
    }

    void Today(double utc) { runtime.GetClock().SetFixed(utc); }

    Engine::Button* ButtonUnder(Engine::Node* parent, const std::string& name) {
        Engine::Node* node = parent->CreateChild(name);
        node->AddComponent<Engine::Image>();
        return node->AddComponent<Engine::Button>();
    }

    // A new screen over the same file, shown: as a restart of the game would find it.
    void MakeScreen() {
        // On the first call there is no old screen to destroy. Later the old one goes and a frame
        // passes before its successor is built.
        if (screenNode) runtime.Destroy(screenNode);
        runtime.Step(0.02f);
        runtime.Build([&] {
            screenNode = runtime.CreateNode("Weekly");
            screen = screenNode->AddComponent<WeeklyQuestScreen>();
            // The file is set after the component is added but inside the Build call, and the
            // screen reads it before MakeScreen returns. ADamagedFileStartsAfresh relies on that,
            // as it checks the loaded data without stepping a frame.
            screen->questFile = file;
            screen->QuestTitle = screenNode->CreateChild("Title")->AddComponent<Engine::Text>();
            screen->QuestInfo = screenNode->CreateChild("Info")->AddComponent<Engine::Text>();
            screen->QuestionText = screenNode->CreateChild("Question")->AddComponent<Engine::Text>();
            screen->ButtonPanel = screenNode->CreateChild("Answers");
            screen->YesButton = ButtonUnder(screen->ButtonPanel, "Yes");
            screen->NoButton = ButtonUnder(screen->ButtonPanel, "No");
            screen->StartQuestButton = ButtonUnder(screenNode, "Start");
            screen->StopQuestButton = ButtonUnder(screenNode, "Stop");
            Engine::Node* bar = screenNode->CreateChild("Bar");
            screen->ProgressBar = bar->AddComponent<Engine::Image>();
            screen->ProgressBarFill = bar->CreateChild("Fill")->AddComponent<Engine::Image>();
            for (int i = 0; i < 3; ++i) {
                screen->QuestGivers[static_cast<size_t>(i)] = ButtonUnder(screenNode, "Giver" + std::to_string(i));
                screen->QuestScrolls.push_back(
                    screenNode->CreateChild("Scroll" + std::to_string(i))->AddComponent<Engine::Image>());
            }
        });
    }

    bool Shown(Engine::Component* element) const { return element->GetNode()->ActiveSelf(); }
    // Both parts must be showing, since QuestionText also carries the notice about another active
    // quest, and then the answer panel is hidden.
    bool QuestionOffered() const {
        return screen->QuestionText->GetNode()->ActiveSelf() && screen->ButtonPanel->ActiveSelf();
    }
    // The ASSERT ends this helper, not the calling test, which carries on after a failed click.
    void Open(int quest) { ASSERT_TRUE(screen->QuestGivers[static_cast<size_t>(quest)]->Click()); }
    float Fill() const { return screen->ProgressBarFill->FillAmount(); }
};

TEST_F(WeeklyQuestScreenTest, AQuestStartedOnTheThirdIsOfferedAtOnceAndAYesFillsASeventh) {
    Open(1);
    EXPECT_EQ(screen->QuestTitle->text, "You're the zest!");
    EXPECT_EQ(screen->QuestInfo->text, "Start your day with a glass of lemon water!");
    EXPECT_TRUE(Shown(screen->StartQuestButton));
    EXPECT_FALSE(screen->QuestionText->GetNode()->ActiveSelf());
    ASSERT_TRUE(screen->StartQuestButton->Click());
    EXPECT_TRUE(QuestionOffered());
    EXPECT_EQ(screen->QuestionText->text, "Have you done this today?");
    EXPECT_TRUE(Shown(screen->QuestScrolls[1]));
    EXPECT_FALSE(Shown(screen->StartQuestButton));

    ASSERT_TRUE(screen->YesButton->Click());
    // One yes out of seven days gives 1/7, about 0.143 of the bar.
    EXPECT_FLOAT_EQ(Fill(), 1.0f / 7);
    EXPECT_FALSE(QuestionOffered());

    // Later the same day, after a restart: answered already.
    MakeScreen();
    Open(1);
    EXPECT_FALSE(QuestionOffered());
    EXPECT_TRUE(Shown(screen->StopQuestButton));
    EXPECT_FLOAT_EQ(Fill(), 1.0f / 7);
    EXPECT_TRUE(Shown(screen->QuestScrolls[1]));

    // The clock moves on before the rebuild, so the new screen meets a day that has no answer yet
    // and asks again.
    Today(March3 + Day);
    MakeScreen();
    Open(1);
    EXPECT_TRUE(QuestionOffered());
}

// Starting a quest must not be stored as an answer for that day: after the restart the question is
// still open.
TEST_F(WeeklyQuestScreenTest, AReopenedScreenOnTheStartDayStillOffersTheQuestion) {
    Open(0);
    ASSERT_TRUE(screen->StartQuestButton->Click());
    MakeScreen();
    Open(0);
    EXPECT_TRUE(QuestionOffered());
}

// Opening quest 2 while quest 1 runs must leave quest 1 active. The test goes back to quest 1
// afterwards and can still stop it.
TEST_F(WeeklyQuestScreenTest, OpeningAnotherQuestWhileOneIsActiveShowsTheNoticeAndNeitherStartNorStop) {
    Open(1);
    ASSERT_TRUE(screen->StartQuestButton->Click());
    Open(2);
    EXPECT_EQ(screen->QuestTitle->text, "Keep it Simple");
    EXPECT_TRUE(screen->QuestionText->GetNode()->ActiveSelf());
    EXPECT_EQ(screen->QuestionText->text, "Another quest is currently active");
    EXPECT_FALSE(Shown(screen->StartQuestButton));
    EXPECT_FALSE(Shown(screen->StopQuestButton));
    EXPECT_FALSE(screen->ButtonPanel->ActiveSelf());
    EXPECT_FALSE(Shown(screen->ProgressBar));

    // Stopping the active one and starting the other asks the question, not the old notice.
    Open(1);
    ASSERT_TRUE(screen->StopQuestButton->Click());
    EXPECT_FALSE(Shown(screen->QuestScrolls[1]));
    Open(2);
    ASSERT_TRUE(screen->StartQuestButton->Click());
    // The notice and the question share one text element, so starting a quest has to write the
    // question again.
    EXPECT_EQ(screen->QuestionText->text, "Have you done this today?");
}

// The pay is 200 on top of the 1000 set here, giving 1200. Day 0 is the start day itself, so the
// seventh yes falls on day 6.
TEST_F(WeeklyQuestScreenTest, SevenYesAnswersOnSevenDaysPayTwoHundredCoinsOnceAndHideTheScreen) {
    Record()->coin = 1000;
    Open(0);
    ASSERT_TRUE(screen->StartQuestButton->Click());
    for (int day = 0; day < 7; ++day) {
        SCOPED_TRACE(day);
        Today(March3 + day * Day);
        MakeScreen();
        Open(0);
        ASSERT_TRUE(QuestionOffered());
        ASSERT_TRUE(screen->YesButton->Click());
        EXPECT_FALSE(screen->YesButton->Click());  // hidden with its panel: one answer a day
    }
    EXPECT_EQ(Record()->coin, 1200);
    EXPECT_FALSE(screenNode->ActiveSelf());

    // Finished for good: the next opening of any quest offers the start button.
    Today(March3 + 7 * Day);
    MakeScreen();
    Open(0);
    EXPECT_TRUE(Shown(screen->StartQuestButton));
    EXPECT_FALSE(QuestionOffered());
    EXPECT_EQ(Record()->coin, 1200);
}

// A no uses up the day but leaves the progress at 0, so the day of the last answer has to be kept
// apart from the count of yes answers.
TEST_F(WeeklyQuestScreenTest, ANoCountsAsTodaysAnswerWithoutProgress) {
    Open(2);
    ASSERT_TRUE(screen->StartQuestButton->Click());
    ASSERT_TRUE(screen->NoButton->Click());
    EXPECT_FLOAT_EQ(Fill(), 0);
    EXPECT_FALSE(QuestionOffered());
    MakeScreen();
    Open(2);
    EXPECT_FALSE(QuestionOffered());
    EXPECT_EQ(screen->QuestData->QuestProgress, 0);
}

// Both dates are the fifth of their month, 31 days apart. A screen that compared the day of the
// month alone would take 5 April for already answered.
TEST_F(WeeklyQuestScreenTest, TheSameDayOfTheNextMonthIsAnotherDay) {
    constexpr double March5 = March3 + 2 * Day;
    constexpr double April5 = March5 + 31 * Day;
    Today(March5);
    Open(1);
    ASSERT_TRUE(screen->StartQuestButton->Click());
    ASSERT_TRUE(screen->YesButton->Click());
    Today(April5);
    MakeScreen();
    Open(1);
    EXPECT_TRUE(QuestionOffered());
}

TEST_F(WeeklyQuestScreenTest, ADamagedFileStartsAfresh) {
    screenNode->SetActive(false);
    // The JSON is well formed, but 9 lies outside the quests 0 to 2 that this fixture sets up. The
    // temporary stream closes at the end of the statement, so the text is on disk before
    // MakeScreen reads it.
    std::ofstream(file) << "{\"CurrentQuestNumber\": 9}";
    // The capture has to exist before MakeScreen, as the warning is logged while the screen loads.
    Engine::LogCapture log(runtime.GetLog());
    MakeScreen();
    // With -1 no quest is active, which is why opening quest 0 then offers the start button.
    EXPECT_EQ(screen->QuestData->CurrentQuestNumber, -1);
    EXPECT_TRUE(log.ContainsPart(Engine::LogLevel::Warning, "is damaged"));
    Open(0);
    EXPECT_TRUE(Shown(screen->StartQuestButton));
}

}  // namespace
