/*
 * Quest methods of GameRoot are called on the scene that QuestScene sets up, with submissions,
 * replies and counters written straight into the player's records beforehand. Results are read
 * back from the same records, and QuestWrites counts the saves they caused. Where the stored copy
 * matters, Settle comes before StoredQuests or Stored. Quest numbers 1, 2 and 3 stand for
 * breakfast, lunch and dinner, and several tests use numbers outside that range to pin down what
 * happens then.
 */
#include <gtest/gtest.h>

#include "QuestFixture.h"
#include "engine/Log.h"

namespace {

using namespace QuestTesting;

struct GameRootQuestsTest : QuestScene {};

struct CurrentCase {
    int32_t lastActiveQuest;
    QuestType expected;
    // Whether the fallback is expected to log its warning; number 3 reaches dinner without one, 0,
    // 4 and -1 reach it with one.
    bool complains;
};

TEST_F(GameRootQuestsTest, TheCurrentQuestComesFromTheQuestNumberAndFallsBackToDinner) {
    for (const CurrentCase c : {CurrentCase{1, QuestType::Breakfast, false}, CurrentCase{2, QuestType::Lunch, false},
                                CurrentCase{3, QuestType::Dinner, false}, CurrentCase{0, QuestType::Dinner, true},
                                CurrentCase{4, QuestType::Dinner, true}, CurrentCase{-1, QuestType::Dinner, true}}) {
        SCOPED_TRACE(c.lastActiveQuest);
        // A new capture for each case, so that a warning from one number cannot satisfy the check
        // of the next.
        Engine::LogCapture log(runtime.GetLog());
        root->lastActiveQuest = c.lastActiveQuest;
        EXPECT_EQ(root->GetCurrentQuest(), c.expected);
        EXPECT_EQ(log.ContainsPart(Engine::LogLevel::Warning, "Something wrong here"), c.complains);
    }
}

// Adding goes through the fallback of GetCurrentQuest and files the note under dinner, while
// counting uses the raw number. The same quest number 4 therefore adds a dinner submission and
// still counts 0.
TEST_F(GameRootQuestsTest, AnOutOfRangeQuestSendsToDinner) {
    root->lastActiveQuest = 4;
    root->submissionType = GameRoot::SubmissionType::Text;
    root->uploadText = "soup";
    root->AddPendingQuestSubmission(1);
    EXPECT_EQ(Submissions(QuestType::Dinner).size(), 1u);
    EXPECT_EQ(root->GetSubmissions(3), 1);
    EXPECT_EQ(root->GetSubmissions(), 0);  // quest number 4 has no meal
}

TEST_F(GameRootQuestsTest, PendingCountsCountOnlyPendingSubmissionsOfTheMeal) {
    // Two of the three lunch submissions are pending, so lunch counts 2; the answered one in the
    // middle is left out.
    Submissions(QuestType::Lunch) = {Submission(true), Submission(false), Submission(true)};
    Submissions(QuestType::Dinner) = {Submission(true)};
    EXPECT_EQ(root->GetSubmissions(2), 2);
    EXPECT_EQ(root->GetSubmissions(3), 1);
    EXPECT_EQ(root->GetSubmissions(1), 0);  // no list at all
    EXPECT_EQ(root->GetSubmissions(0), 0);
    EXPECT_EQ(root->GetSubmissions(4), 0);
    root->lastActiveQuest = 2;
    // Without an argument the count is for lastActiveQuest, here lunch.
    EXPECT_EQ(root->GetSubmissions(), 2);
}

TEST_F(GameRootQuestsTest, ANoteForLunchIsOnePendingSubmissionWithItsText) {
    root->lastActiveQuest = 2;
    root->submissionType = GameRoot::SubmissionType::Text;
    root->uploadText = "lentil salad";
    root->AddPendingQuestSubmission(1);

    ASSERT_EQ(Submissions(QuestType::Lunch).size(), 1u);
    const QuestSubmission& note = Submissions(QuestType::Lunch).front();
    EXPECT_TRUE(note.pending);
    EXPECT_EQ(note.text, "lentil salad");
    // The id is the player's id followed by the submission's time in seconds, the same number that
    // is checked in time below.
    EXPECT_EQ(note.submissionId, playerId + "1700000000");
    EXPECT_EQ(note.time, 1700000000);
    EXPECT_FALSE(note.imageUrl);
    // The save is requested at once, but the stored copy is compared only after Settle.
    EXPECT_EQ(QuestWrites(), 1);
    Settle();
    const PlayerQuestData stored = StoredQuests();
    // Each level is optional, so the chain tests them in order before the next line dereferences
    // them.
    ASSERT_TRUE(stored.lunch && stored.lunch->allSubmissions && stored.lunch->allSubmissions->size() == 1);
    EXPECT_EQ(stored.lunch->allSubmissions->front().text, "lentil salad");
}

// A count of 0 or -2 must neither add to the list nor cause a save.
TEST_F(GameRootQuestsTest, NoSubmissionIsAddedForACountBelowOne) {
    root->submissionType = GameRoot::SubmissionType::Text;
    for (const int32_t count : {0, -2}) root->AddPendingQuestSubmission(count);
    EXPECT_EQ(root->GetSubmissions(1), 0);
    EXPECT_EQ(QuestWrites(), 0);
}

// With submission type None the first entry is a placeholder with the id "None". It counts as
// pending, so the meal shows one waiting submission while the photo uploads.
TEST_F(GameRootQuestsTest, APhotoIsAPlaceholderUntilItsAddressArrivesThenTheRealSubmission) {
    root->lastActiveQuest = 1;
    root->imageQuest = QuestType::Breakfast;
    root->submissionType = GameRoot::SubmissionType::None;
    root->AddPendingQuestSubmission(1);
    ASSERT_EQ(Submissions(QuestType::Breakfast).size(), 1u);
    EXPECT_EQ(Submissions(QuestType::Breakfast)[0].submissionId, "None");
    EXPECT_EQ(root->GetSubmissions(1), 1);

    // A non-empty address is picked up on the next frame: the address is cleared, the placeholder
    // is marked answered and the real submission is appended. One goes out of pending as the other
    // comes in, so the count stays 1.
    root->uploadImageURL = "file:///bucket/photo.jpg?token=t";
    runtime.Step(0.02f);
    EXPECT_EQ(root->uploadImageURL, "");
    ASSERT_EQ(Submissions(QuestType::Breakfast).size(), 2u);
    EXPECT_FALSE(Submissions(QuestType::Breakfast)[0].pending);  // the placeholder stays, answered
    const QuestSubmission& photo = Submissions(QuestType::Breakfast)[1];
    EXPECT_TRUE(photo.pending);
    EXPECT_EQ(photo.imageUrl, "file:///bucket/photo.jpg?token=t");
    EXPECT_EQ(photo.submissionId, playerId + "1700000000");
    EXPECT_EQ(root->GetSubmissions(1), 1);
    EXPECT_EQ(root->submissionType, GameRoot::SubmissionType::Image);

    // The address was emptied by the frame before, and that is what keeps the same photo from
    // being filed again.
    runtime.Step(0.02f);  // nothing more to file
    EXPECT_EQ(Submissions(QuestType::Breakfast).size(), 2u);
}

TEST_F(GameRootQuestsTest, APhotoIsFiledUnderTheMealItWasTakenForWhenThePlayerSwitchedMeals) {
    // This placeholder carries the same id "None" as the lunch one, so picking the placeholder by
    // id alone could answer the wrong meal.
    Submissions(QuestType::Dinner) = {Submission(true, "None")};  // a dinner photo still uploading
    root->lastActiveQuest = 2;
    root->imageQuest = QuestType::Lunch;
    root->submissionType = GameRoot::SubmissionType::None;
    root->AddPendingQuestSubmission(1);
    // The meal on view is now dinner, but imageQuest still says lunch, and that is what decides
    // where the photo goes.
    root->lastActiveQuest = 3;  // the player looks at dinner meanwhile

    root->uploadImageURL = "file:///bucket/lunch.jpg?token=t";
    runtime.Step(0.02f);
    ASSERT_EQ(Submissions(QuestType::Lunch).size(), 2u);
    EXPECT_EQ(Submissions(QuestType::Lunch)[1].imageUrl, "file:///bucket/lunch.jpg?token=t");
    EXPECT_FALSE(Submissions(QuestType::Lunch)[0].pending);
    ASSERT_EQ(Submissions(QuestType::Dinner).size(), 1u);
    EXPECT_TRUE(Submissions(QuestType::Dinner)[0].pending);
}

// The two resets are separate: ResetSubmissions clears the pending marks and leaves the reply, so
// the gift flag is still true after it, and ResetSubmissionReward clears the reply. Each saves
// once, which makes two writes.
TEST_F(GameRootQuestsTest, ResettingClearsPendingMarksAndRepliesOfOneMeal) {
    Submissions(QuestType::Lunch) = {Submission(true), Submission(true)};
    Meal(QuestType::Lunch).unseenReplies = std::vector<QuestUnseenReplies>{Reply("well done")};
    Submissions(QuestType::Dinner) = {Submission(true)};
    root->ResetSubmissions(2);
    EXPECT_EQ(root->GetSubmissions(2), 0);
    EXPECT_EQ(root->GetSubmissions(3), 1);
    EXPECT_TRUE(root->GetQuestGiftBool(2));
    root->ResetSubmissionReward(2);
    EXPECT_FALSE(root->GetQuestGiftBool(2));
    EXPECT_EQ(QuestWrites(), 2);
}

// A missing reply list and an empty one both mean no reward; the flag turns true with the first
// reply. Numbers 0 and 4 give false.
TEST_F(GameRootQuestsTest, RewardFlagsFollowTheRepliesOfQuestNumbersOneToThree) {
    EXPECT_FALSE(root->GetQuestGiftBool(1));  // no reply list at all
    Meal(QuestType::Breakfast).unseenReplies = std::vector<QuestUnseenReplies>{};
    EXPECT_FALSE(root->GetQuestGiftBool(1));
    Meal(QuestType::Breakfast).unseenReplies->push_back(Reply("nice"));
    EXPECT_TRUE(root->GetQuestGiftBool(1));
    EXPECT_FALSE(root->GetQuestGiftBool(0));
    EXPECT_FALSE(root->GetQuestGiftBool(4));
}

struct WorthCase {
    const char* name;
    // No list (nullopt) differs from a list that comes to nothing: only the first brings in the
    // meal's gifts.
    std::optional<std::vector<Gifts>> named;  // the reply's gift list
    Common::Reward worth;                     // lunch's gifts: coin 5, energy 2
};

// A named list replaces the meal's gifts as a whole and is not topped up from them: with only 7
// coins named, energy is 0 and not lunch's 2. Other kinds and amounts below one add nothing, and
// repeated kinds are summed, so 2 and 3 coins are worth 5.
TEST_F(GameRootQuestsTest, AReplyIsWorthTheGiftsItNamesExactlyOrElseTheMealsGifts) {
    for (const WorthCase& c : {
             WorthCase{"no gift list: the meal's gifts", std::nullopt, {5, 2}},
             WorthCase{"the reviewer's gifts", std::vector<Gifts>{Gift("coin", 50), Gift("energy", 1)}, {50, 1}},
             WorthCase{"only coins named", std::vector<Gifts>{Gift("coin", 7)}, {7, 0}},
             WorthCase{"named as nothing", std::vector<Gifts>{Gift("coin", 0), Gift("energy", 0)}, {0, 0}},
             WorthCase{
                 "kinds not paid and amounts below one", std::vector<Gifts>{Gift("star", 9), Gift("coin", -4)}, {0, 0}},
             WorthCase{"one kind twice adds up", std::vector<Gifts>{Gift("coin", 2), Gift("coin", 3)}, {5, 0}},
         }) {
        SCOPED_TRACE(c.name);
        QuestUnseenReplies reply = Reply("ok");
        reply.gift = c.named;
        EXPECT_EQ(root->ReplyWorth(QuestType::Lunch, reply), c.worth);
    }
    EXPECT_EQ(root->MealWorth(QuestType::Lunch), (Common::Reward{5, 2}));
}

// The first reply names 50 coins and no energy; the second names nothing and is worth lunch's 5
// coins and 2 energy. Together they pay 55 and 2, so coins go from 100 to 155 and energy from 3 to
// 5.
TEST_F(GameRootQuestsTest, TakingTheLunchRewardPaysEveryReplyExactlyOnceAndKeepsThemInTheHistory) {
    root->lastActiveQuest = 2;
    Record()->coin = 100;
    Record()->energy = 3;
    QuestUnseenReplies generous = Reply("great");
    generous.gift = std::vector<Gifts>{Gift("coin", 50)};
    Meal(QuestType::Lunch).unseenReplies = std::vector<QuestUnseenReplies>{generous, Reply("again")};

    EXPECT_EQ(root->TakeRewardAndResetReward(), (Common::Reward{55, 2}));
    EXPECT_EQ(Record()->coin, 155);
    EXPECT_EQ(Record()->energy, 5);
    EXPECT_FALSE(root->GetQuestGiftBool(2));
    EXPECT_EQ(TextOf(txtCoin), "155");
    EXPECT_EQ(root->lastRewardTaken, (Common::Reward{55, 2}));
    EXPECT_EQ(root->rewardsTaken, 1);

    // The first take removed the unseen replies, so a second finds nothing: it returns an empty
    // reward and leaves the counters and rewardsTaken alone.
    EXPECT_EQ(root->TakeRewardAndResetReward(), Common::Reward{});  // a second press before the button hides
    EXPECT_EQ(Record()->coin, 155);
    EXPECT_EQ(Record()->energy, 5);
    EXPECT_EQ(root->rewardsTaken, 1);
    Settle();
    EXPECT_EQ(Stored().coin, 155);
    const PlayerQuestData stored = StoredQuests();
    EXPECT_FALSE(stored.lunch->unseenReplies);
    ASSERT_TRUE(stored.lunch->pastReplies);
    ASSERT_EQ(stored.lunch->pastReplies->size(), 2u);
    EXPECT_EQ(stored.lunch->pastReplies->at(0).text, "great");
    // The history stores worked-out amounts, coin first and then energy, including zeros. The
    // second reply, which had no gift list, is kept with the meal's 5 and 2.
    EXPECT_EQ(stored.lunch->pastReplies->at(0).gift, (std::vector<Gifts>{Gift("coin", 50), Gift("energy", 0)}));
    EXPECT_EQ(stored.lunch->pastReplies->at(1).gift, (std::vector<Gifts>{Gift("coin", 5), Gift("energy", 2)}));
}

TEST_F(GameRootQuestsTest, TheHistoryKeepsTheLatestTwentyReplies) {
    root->lastActiveQuest = 1;
    // Taking empties the unseen list, so each round puts in a new reply, named by its number from
    // 0 to 24.
    for (int take = 0; take < 25; ++take) {
        Meal(QuestType::Breakfast).unseenReplies = std::vector<QuestUnseenReplies>{Reply(std::to_string(take).c_str())};
        root->TakeRewardAndResetReward();
    }
    const std::vector<QuestUnseenReplies>& past = *Meal(QuestType::Breakfast).pastReplies;
    // Of 25 replies the oldest five, 0 to 4, are dropped from the front, which leaves 5 to 24 in
    // the order they were taken.
    ASSERT_EQ(past.size(), 20u);
    EXPECT_EQ(past.front().text, "5");
    EXPECT_EQ(past.back().text, "24");
}

TEST_F(GameRootQuestsTest, AMealWithoutGiftsPaysNothingButItsRepliesAreTaken) {
    // The reply names no gifts and now the meal has none to fall back on, so its worth is zero. It
    // must still be cleared, or the reward would be offered again and again.
    DataInterface::instance()->questConstants->dinner->gift.reset();
    root->lastActiveQuest = 3;
    Record()->coin = 100;
    Meal(QuestType::Dinner).unseenReplies = std::vector<QuestUnseenReplies>{Reply("ok")};
    root->TakeRewardAndResetReward();
    EXPECT_EQ(Record()->coin, 100);
    EXPECT_FALSE(root->GetQuestGiftBool(3));
}

TEST_F(GameRootQuestsTest, QuestRewardsPayCoinsAndEnergyAsNamedAndIgnoreOtherKinds) {
    Record()->coin = 0;
    Record()->energy = 0;
    root->AddQuestReward("coin", 3);
    root->AddQuestReward("energy", 4);
    root->AddQuestReward("star", 9);
    // Kinds are matched with their exact case: "Coin" pays nothing, so coins stay at 3.
    root->AddQuestReward("Coin", 9);
    EXPECT_EQ(Record()->coin, 3);
    EXPECT_EQ(Record()->energy, 4);
    EXPECT_EQ(Record()->star, 0);
}

struct SimulatedCase {
    int32_t quest;
    QuestType meal;
    const char* id;
    const char* text;
};

// Each meal starts with two replies, which shows that the simulated one replaces the list and is
// not added to it.
TEST_F(GameRootQuestsTest, TheSimulatedReplyReplacesTheMealsRepliesWithOne) {
    for (const SimulatedCase c :
         {SimulatedCase{1, QuestType::Breakfast, "Advice1", "1 cup of coffee"},
          SimulatedCase{2, QuestType::Lunch, "Advice2", "good work, coffee is good for you"},
          SimulatedCase{3, QuestType::Dinner, "Advice3", "good work, coffee is good for you"}}) {
        SCOPED_TRACE(c.quest);
        Meal(c.meal).unseenReplies = std::vector<QuestUnseenReplies>{Reply("a"), Reply("b")};
        root->SetSubmissionsReward(c.quest);
        ASSERT_EQ(Meal(c.meal).unseenReplies->size(), 1u);
        const QuestUnseenReplies& reply = Meal(c.meal).unseenReplies->front();
        EXPECT_EQ(reply.submissionId, c.id);
        EXPECT_EQ(reply.text, c.text);
        EXPECT_EQ(reply.firebase_anchor, "test");
    }
    // Emptying the recorded writes restarts the count, so the 1 below belongs to the call with 4
    // alone. That number names no meal, yet the call still saves.
    backend->sets.clear();
    root->SetSubmissionsReward(4);
    EXPECT_EQ(QuestWrites(), 1);
}

TEST_F(GameRootQuestsTest, QuestConstantsFallBackToBreakfast) {
    EXPECT_EQ(root->GetQuestConstant(QuestType::Dinner)->name, "Healthy Dinner");
    EXPECT_EQ(root->GetQuestConstant(QuestType::Lunch)->name, "Healthy Lunch");
    // 7 is no meal of the enum and gets breakfast's constants. That fallback needs the constants
    // to be loaded; without them the result is null, so callers have to check it.
    EXPECT_EQ(root->GetQuestConstant(static_cast<QuestType>(7))->name, "Healthy Breakfast");
    DataInterface::instance()->questConstants.reset();
    EXPECT_EQ(root->GetQuestConstant(QuestType::Lunch), nullptr);
}

}  // namespace
