/*
 * Drives a PendSubWatcher frame by frame and checks when it answers pending meal submissions by
 * itself. Submissions are put straight into the cached quest record; once a period has run in
 * debug mode, the pending ones of one meal are cleared and a reply appears in their place. The
 * game root's counts and gift flags show the outcome.
 */
#include <gtest/gtest.h>

#include "QuestFixture.h"
#include "quests/PendSubWatcher.h"

namespace {

using namespace QuestTesting;

struct PendSubWatcherTest : QuestScene {
    PendSubWatcher* watcher = nullptr;
    bool debugMode = true;

    void SetUp() override {
        QuestScene::SetUp();
        if (HasFatalFailure()) return;
        runtime.Build([&] {
            watcher = runtime.CreateNode("Watcher")->AddComponent<PendSubWatcher>();
            watcher->time = 1;
            // Reads the fixture's flag at the time of each call, so a test can switch modes while
            // the watcher runs.
            watcher->isDebugMode = [this] { return debugMode; };
        });
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) runtime.Step(0.25f);
    }
};

TEST_F(PendSubWatcherTest, InDebugModeEachPeriodAnswersOneMealInMealOrder) {
    Submissions(QuestType::Lunch) = {Submission(true)};
    Submissions(QuestType::Breakfast) = {Submission(true), Submission(true)};
    Frames(1);  // the first frame notices the pending submissions and starts the period
    EXPECT_EQ(root->GetSubmissions(1), 2);
    // Four frames of 0.25 s fill the 1 s period. Both breakfast submissions are answered together,
    // and lunch waits although it was added first.
    Frames(4);
    EXPECT_EQ(root->GetSubmissions(1), 0);
    EXPECT_EQ(root->GetSubmissions(2), 1);
    ASSERT_TRUE(root->GetQuestGiftBool(1));
    EXPECT_EQ(Meal(QuestType::Breakfast).unseenReplies->front().submissionId, "Advice1");
    EXPECT_FALSE(root->GetQuestGiftBool(2));

    Frames(5);  // the next period: lunch
    EXPECT_EQ(root->GetSubmissions(2), 0);
    EXPECT_TRUE(root->GetQuestGiftBool(2));
    EXPECT_FALSE(root->GetQuestGiftBool(3));
}

TEST_F(PendSubWatcherTest, OutsideDebugModeAndWithNothingPendingItAnswersNothing) {
    Frames(6);
    EXPECT_TRUE(watcher->timer->isFinished());  // idle
    EXPECT_EQ(QuestWrites(), 0);

    debugMode = false;
    Submissions(QuestType::Dinner) = {Submission(true)};
    Frames(10);
    EXPECT_EQ(root->GetSubmissions(3), 1);
    EXPECT_FALSE(root->GetQuestGiftBool(3));

    // An unset callback must count as not being in debug mode, and must not be called.
    watcher->isDebugMode = nullptr;
    Frames(10);
    EXPECT_EQ(root->GetSubmissions(3), 1);
}

}  // namespace
