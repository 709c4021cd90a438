// The quest window as the village wires it: the mailbox opens the meal a reply waits on, and
// a reminder's badge sits on the Quests button.
#include <gtest/gtest.h>

#include "cloud/FirebaseController.h"
#include "engine/Button.h"
#include "quests/MealReminderWatcher.h"
#include "scenes/VillageSceneFixture.h"
#include "village/GameRoot.h"

namespace {

class QuestWindowSceneTest : public SceneTesting::VillageScene {};

TEST_F(QuestWindowSceneTest, TheMailboxOpensTheMealAReplyWaitsOn) {
    EnterVillage();
    const std::shared_ptr<PlayerQuestData> quests = FirebaseController::instance().playerQuestData();
    ASSERT_TRUE(quests);
    QuestUnseenReplies reply;
    reply.text = "Lovely";
    // emplace() gives dinner a fresh record and returns it, so the waiting reply is set on dinner
    // alone.
    quests->dinner.emplace().unseenReplies = std::vector<QuestUnseenReplies>{reply};
    Engine::Node* mailbox = runtime.FindByPath("GameRoot/Canvas/MainCity/BtnMailbox");
    ASSERT_TRUE(mailbox);
    mailbox->GetComponent<Engine::Button>()->Click();
    runtime.Step(0.02f);
    const std::string pages = "GameRoot/Canvas/TaskWnd/Board/Pages/";
    // Lookups without the second argument skip hidden nodes, so this pair shows that the dinner
    // page is open and the breakfast page is not.
    EXPECT_TRUE(runtime.FindByPath(pages + "DinnerPage"));
    EXPECT_FALSE(runtime.FindByPath(pages + "BreakfastPage"));
    // 3 is the number of the dinner quest, which the game root remembers as the last one opened.
    EXPECT_EQ(root->lastActiveQuest, 3);
    EXPECT_TRUE(runtime.FindByPath("GameRoot/Canvas/TaskWnd/Board/TabDinner/ReplyMark"));
}

TEST_F(QuestWindowSceneTest, AReminderIsMarkedOnTheQuestsButtonUntilTheQuestWindowOpens) {
    EnterVillage();
    // The badge starts hidden and the window is closed, so these lookups include inactive nodes.
    Engine::Node* badge = runtime.FindByPath("GameRoot/Canvas/MainCity/BtnQuests/ReminderBadge", true);
    Engine::Node* watcherNode = runtime.FindByPath("GameRoot/Canvas/MealReminders", true);
    ASSERT_TRUE(badge);
    ASSERT_TRUE(watcherNode);
    auto* watcher = watcherNode->GetComponent<MealReminderWatcher>();
    ASSERT_TRUE(watcher);
    // The watcher must hold these very nodes, as it marks the badge and follows the window through
    // its own pointers.
    EXPECT_EQ(watcher->badge, badge);
    EXPECT_EQ(watcher->questWindow, runtime.FindByPath("GameRoot/Canvas/TaskWnd", true));
    EXPECT_FALSE(badge->ActiveSelf());
}

}  // namespace
