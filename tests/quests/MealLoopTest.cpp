// The meal loop as the quest window shows it: what waits for a reviewer, which meal has a
// reply, what taking it paid, and the replies taken.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "QuestFixture.h"
#include "engine/Image.h"
#include "engine/ImageCodec.h"
#include "engine/Text.h"
#include "quests/MealPages.h"
#include "quests/ReplyHistoryWnd.h"
#include "quests/RewardTakenPanel.h"
#include "quests/WaitingSubmissionView.h"

namespace {

using namespace QuestTesting;
namespace fs = std::filesystem;

struct MealLoopTest : QuestScene {
    // Reads the Text on the node itself and does not look at its children, so for a row the tests
    // pass the child that carries the text.
    static std::string TextOf(Engine::Node* node) { return node->GetComponent<Engine::Text>()->text; }
};

// The id "p1" is there to differ from "None", which marks a photo still uploading. An empty text
// with an ordinary id is described as a note.
QuestSubmission Note(const char* text, bool pending = true) {
    QuestSubmission note = Submission(pending, "p1");
    note.text = text;
    return note;
}

struct WaitingCase {
    const char* name;
    std::vector<QuestSubmission> sent;
    std::string shown;
};

// Describe gets the latest waiting submission and the number waiting, and the cases cover its
// wordings. The number appears only when more than one waits, as in "(2 sent)". A note of 100
// letters is cut to 90, with an ellipsis inside the closing quote.
TEST_F(MealLoopTest, AMealsPageShowsTheLatestSubmissionWaitingForAReviewer) {
    QuestSubmission photo = Submission(true, "p2");
    photo.imageUrl = "https://photos.example.com/p2.jpg";
    for (const WaitingCase& c : {
             WaitingCase{"nothing sent", {}, WaitingSubmissionView::NothingWaits},
             WaitingCase{"all answered", {Note("soup", false)}, WaitingSubmissionView::NothingWaits},
             WaitingCase{"a note", {Note("lentil salad")}, "Waiting for a reviewer:\n\u201clentil salad\u201d"},
             WaitingCase{"the latest of two", {Note("soup"), photo}, "Waiting for a reviewer (2 sent):\nyour photo"},
             WaitingCase{"a photo uploading",
                         {Submission(true, "None")},
                         "Waiting for a reviewer:\nyour photo, still uploading"},
             WaitingCase{"an empty note", {Note("")}, "Waiting for a reviewer:\nyour note"},
             WaitingCase{"a long note",
                         {Note(std::string(100, 'a').c_str())},
                         "Waiting for a reviewer:\n\u201c" + std::string(90, 'a') + "\u2026\u201d"},
         }) {
        SCOPED_TRACE(c.name);
        // The last pending entry in list order counts as the latest. The pointer stays null when
        // nothing waits, and Describe has to accept that; otherwise it points into the case's own
        // list, which outlives the call.
        const QuestSubmission* latest = nullptr;
        int32_t waiting = 0;
        for (const QuestSubmission& s : c.sent) {
            if (s.pending) {
                latest = &s;
                ++waiting;
            }
        }
        EXPECT_EQ(WaitingSubmissionView::Describe(latest, waiting), c.shown);
    }
}

TEST_F(MealLoopTest, AWaitingPhotoShowsAsAThumbnailFromTheBucket) {
    const fs::path folder = fs::path(testing::TempDir()) / "mv_meal_loop";
    fs::create_directories(folder);
    // A picture 4 wide and 2 high at 4 bytes a pixel, 32 bytes in all. It is PNG data under a .jpg
    // name, so the name's ending does not tell the format.
    ASSERT_TRUE(Engine::SavePng(Engine::Picture{4, 2, std::vector<uint8_t>(4 * 2 * 4, 90)}, folder / "p.jpg"));
    Engine::Node* text = nullptr;
    Engine::Node* photo = nullptr;
    runtime.Build([&] {
        Engine::Node* node = runtime.CreateNode("Waiting");
        auto* view = node->AddComponent<WaitingSubmissionView>();
        // Quest number 3 is dinner, the meal whose submissions are filled in below.
        view->quest = 3;
        text = node->CreateChild("Text");
        text->AddComponent<Engine::Text>();
        photo = node->CreateChild("Photo");
        photo->AddRect().sizeDelta = {200, 200};
        photo->AddComponent<Engine::Image>();
        view->text = text;
        view->photo = photo;
    });
    QuestSubmission sent = Submission(true, "p3");
    // The address has a query part that is no part of the file's name on disk, and the photo must
    // load all the same.
    sent.imageUrl = "file://" + (folder / "p.jpg").string() + "?token=secret";  // as the local bucket names it
    Submissions(QuestType::Dinner) = {sent};
    runtime.Step(0.02f);
    EXPECT_FALSE(photo->ActiveSelf()) << "not before it has arrived";
    // The download runs on its own thread.
    for (int tries = 0; tries < 500 && !photo->ActiveSelf(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        runtime.Step(0.02f);
    }
    ASSERT_TRUE(photo->ActiveSelf()) << "the photo never arrived";
    EXPECT_EQ(photo->GetComponent<Engine::Image>()->sprite->width, 4);
    // The photo is fitted into its 200 by 200 box with its shape kept: 4 to 2 fills the width and
    // takes half the height, 200 by 100.
    EXPECT_EQ(photo->GetRect()->sizeDelta, (Engine::Vec2{200, 100}));
    EXPECT_EQ(TextOf(text), "Waiting for a reviewer:\nyour photo");

    // Once the submission is answered nothing waits, so the next frame must hide the thumbnail as
    // well as change the text.
    Submissions(QuestType::Dinner)[0].pending = false;  // answered
    runtime.Step(0.02f);
    EXPECT_FALSE(photo->ActiveSelf());
    EXPECT_EQ(TextOf(text), WaitingSubmissionView::NothingWaits);
}

TEST_F(MealLoopTest, TabsMarkTheMealsWithARepliesAndTheMailboxOpensOne) {
    MealPages* pages = nullptr;
    runtime.Build([&] {
        Engine::Node* board = runtime.CreateNode("Board");
        pages = board->AddComponent<MealPages>();
        // The arrays count from 0 while ShowMeal and lastActiveQuest count from 1, so page and tab
        // 2 belong to quest number 3, dinner.
        for (size_t i = 0; i < 3; ++i) {
            pages->pages[i] = board->CreateChild("Page" + std::to_string(i));
            pages->tabs[i] = board->CreateChild("Tab" + std::to_string(i));
            pages->replyMarks[i] = pages->tabs[i]->CreateChild("ReplyMark");
            pages->replyMarks[i]->SetActive(false);
        }
    });
    // One digit for each page in order, 1 for active: "001" means that dinner's page alone is
    // shown. The same notation is used for the marks below.
    const auto shown = [&] {
        std::string pagesShown;
        for (Engine::Node* page : pages->pages) pagesShown += page->ActiveSelf() ? "1" : "0";
        return pagesShown;
    };
    const auto marked = [&] {
        std::string marks;
        for (Engine::Node* mark : pages->replyMarks) marks += mark->ActiveSelf() ? "1" : "0";
        return marks;
    };
    pages->ShowMeal(1);
    Meal(QuestType::Dinner).unseenReplies = std::vector<QuestUnseenReplies>{Reply("good")};
    // The marks follow the replies on a frame, not at the moment a reply is put in, so a step
    // comes before they are read.
    runtime.Step(0.02f);
    EXPECT_EQ(marked(), "001");

    // Going to a meal with a reply also makes it the active quest, which is what
    // TakeRewardAndResetReward later pays out for. The chosen tab is at full scale and the others
    // at OtherTabScale.
    pages->ShowMealWithReply();
    EXPECT_EQ(shown(), "001");
    EXPECT_EQ(root->lastActiveQuest, 3);
    EXPECT_EQ(pages->tabs[2]->LocalScale(), Engine::Vec3::One());
    EXPECT_EQ(pages->tabs[0]->LocalScale().x, MealPages::OtherTabScale);

    // With replies on lunch and dinner, the meal open stays if it has one.
    Meal(QuestType::Lunch).unseenReplies = std::vector<QuestUnseenReplies>{Reply("nice")};
    pages->ShowMealWithReply();
    EXPECT_EQ(root->lastActiveQuest, 3);
    // Breakfast is opened and has no reply. Lunch and dinner both have one, and lunch comes first,
    // so the second page is shown.
    pages->ShowMeal(1);
    pages->ShowMealWithReply();
    EXPECT_EQ(shown(), "010") << "else the first meal with one";

    // Dinner's reply is removed by hand, since taking works on the active meal only, which is
    // lunch at this point.
    Meal(QuestType::Dinner).unseenReplies.reset();
    root->TakeRewardAndResetReward();
    runtime.Step(0.02f);
    EXPECT_EQ(marked(), "000");
    pages->ShowMealWithReply();
    EXPECT_EQ(shown(), "010") << "no reply anywhere: the meal open stays";
    // 4 is no meal, so the call leaves lunch active.
    pages->ShowMeal(4);
    EXPECT_EQ(root->lastActiveQuest, 2);
}

// paid is what the counters really gained and worth is what the replies offered. The summary
// compares them: paid energy below its worth means the counter was full.
struct SummaryCase {
    Common::Reward paid;
    Common::Reward worth;
    const char* summary;
};

TEST_F(MealLoopTest, TakingARewardShowsWhatReachedTheCounters) {
    for (const SummaryCase& c :
         {SummaryCase{{150, 2}, {150, 2}, "You got 150 coins and 2 energy."},
          SummaryCase{{150, 1}, {150, 2}, "You got 150 coins and 1 energy. Your energy is full."},
          SummaryCase{{0, 0}, {0, 3}, "Your energy is full, so there was nothing to add."},
          SummaryCase{{0, 0}, {0, 0}, "The reviewer's reply came without gifts."}}) {
        EXPECT_EQ(RewardTakenPanel::Summary(c.paid, c.worth), c.summary);
    }
    RewardTakenPanel* panel = nullptr;
    runtime.Build([&] {
        Engine::Node* node = runtime.CreateNode("RewardTaken");
        panel = node->AddComponent<RewardTakenPanel>();
        panel->summary = node->CreateChild("Summary");
        panel->summary->AddComponent<Engine::Text>();
        // Going through the addresses of both fields builds the two rows alike, each with its
        // amount as the first child, where the checks below read it.
        for (Engine::Node** row : {&panel->coinRow, &panel->energyRow}) {
            *row = node->CreateChild("Row");
            (*row)->CreateChild("Amount")->AddComponent<Engine::Text>();
        }
        node->SetActive(false);
    });
    root->lastActiveQuest = 2;
    // One below the cap leaves room for 1 of lunch's 2 energy. The call returns the full worth of
    // 5 and 2, while lastRewardTaken holds the 5 and 1 that were added.
    Record()->energy = root->energyCap - 1;
    Meal(QuestType::Lunch).unseenReplies = std::vector<QuestUnseenReplies>{Reply("nice")};
    EXPECT_EQ(root->TakeRewardAndResetReward(), (Common::Reward{5, 2}));
    EXPECT_EQ(root->lastRewardTaken, (Common::Reward{5, 1})) << "energy stops at its cap";
    panel->ShowReward(root->lastRewardTaken, root->lastRewardWorth);
    EXPECT_TRUE(panel->GetNode()->ActiveSelf());
    EXPECT_EQ(TextOf(panel->coinRow->Child(0)), "+5");
    EXPECT_EQ(TextOf(panel->energyRow->Child(0)), "+1");
    EXPECT_EQ(TextOf(panel->summary), "You got 5 coins and 1 energy. Your energy is full.");
    // With no energy paid, its row is hidden instead of showing "+0".
    panel->ShowReward({3, 0}, {3, 0});
    EXPECT_FALSE(panel->energyRow->ActiveSelf());
}

TEST_F(MealLoopTest, TheHistoryListsTheRepliesTakenNewestFirst) {
    ReplyHistoryWnd* history = nullptr;
    runtime.Build([&] {
        Engine::Node* node = runtime.CreateNode("History");
        history = node->AddComponent<ReplyHistoryWnd>();
        history->title = node->CreateChild("Title");
        history->title->AddComponent<Engine::Text>();
        history->empty = node->CreateChild("Empty");
        // Only two rows for the three replies taken later, so the oldest one has no place and the
        // order can be told from what is shown.
        for (int i = 0; i < 2; ++i) {
            Engine::Node* row = node->CreateChild("Row");
            row->CreateChild("Text")->AddComponent<Engine::Text>();
            row->CreateChild("Worth")->AddComponent<Engine::Text>();
            history->rows.push_back(row);
        }
        node->SetActive(false);
    });
    // Opened before anything was taken: the empty notice shows and the rows are hidden.
    history->OpenWnd(2);
    EXPECT_EQ(TextOf(history->title), "Lunch replies");
    EXPECT_TRUE(history->empty->ActiveSelf());
    EXPECT_FALSE(history->rows[0]->ActiveSelf());

    root->lastActiveQuest = 2;
    QuestUnseenReplies nothing = Reply("well tried");
    // The list names zero coins, so the meal's gifts do not step in and the row reads "No gifts".
    // The two replies without a list are recorded with lunch's 5 coins and 2 energy.
    nothing.gift = std::vector<Gifts>{Gift("coin", 0)};
    // The replies are taken one at a time, which fixes their order in the history: "first" is the
    // oldest and "well tried" the newest.
    for (const QuestUnseenReplies& reply : {Reply("first"), Reply("second"), nothing}) {
        Meal(QuestType::Lunch).unseenReplies = std::vector<QuestUnseenReplies>{reply};
        root->TakeRewardAndResetReward();
    }
    // The window is still open from before, and a frame is enough for it to show the new history
    // without being opened again.
    runtime.Step(0.02f);
    EXPECT_FALSE(history->empty->ActiveSelf());
    EXPECT_EQ(TextOf(history->rows[0]->Child(0)), "well tried");
    EXPECT_EQ(TextOf(history->rows[0]->Child(1)), "No gifts");
    EXPECT_EQ(TextOf(history->rows[1]->Child(0)), "second");
    EXPECT_EQ(TextOf(history->rows[1]->Child(1)), "Gave 5 coins and 2 energy");
    history->OpenWnd(0);
    EXPECT_EQ(TextOf(history->title), "Lunch replies") << "no such meal: nothing changes";
}

}  // namespace
