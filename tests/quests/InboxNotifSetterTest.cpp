/*
 * Checks that the image beside an InboxNotifSetter is enabled while a meal in the cached quest
 * record holds an unseen reply, and disabled again once none does. The tests change that record,
 * or hand a whole new one to the data interface, then step a frame so the component can react.
 */
#include <gtest/gtest.h>

#include "QuestFixture.h"
#include "engine/Image.h"
#include "quests/InboxNotifSetter.h"

namespace {

using namespace QuestTesting;

struct InboxNotifSetterTest : QuestScene {
    Engine::Image* badge = nullptr;

    void SetUp() override {
        QuestScene::SetUp();
        if (HasFatalFailure()) return;
        runtime.Build([&] {
            Engine::Node* node = runtime.CreateNode("Badge");
            badge = node->AddComponent<Engine::Image>();
            node->AddComponent<InboxNotifSetter>();
        });
        root->hasInitialized = true;
    }
};

TEST_F(InboxNotifSetterTest, TheBadgeIsDrawnExactlyWhileAMealHasAReply) {
    runtime.Step(0.02f);
    EXPECT_FALSE(badge->Enabled());

    Meal(QuestType::Dinner).unseenReplies = std::vector<QuestUnseenReplies>{Reply("tasty")};
    runtime.Step(0.02f);
    EXPECT_TRUE(badge->Enabled());

    // Quest 3 is dinner, the meal given a reply above; taking its reward clears that reply, so no
    // meal has one left.
    root->lastActiveQuest = 3;
    root->TakeRewardAndResetReward();
    runtime.Step(0.02f);
    EXPECT_FALSE(badge->Enabled());

    Meal(QuestType::Breakfast).unseenReplies = std::vector<QuestUnseenReplies>{};  // an empty list
    runtime.Step(0.02f);
    EXPECT_FALSE(badge->Enabled());
}

TEST_F(InboxNotifSetterTest, ARepliedRecordArrivingFromTheDatabaseLightsTheBadge) {
    // Editing a copy leaves the cached record without the reply, so the badge lights only if the
    // record handed over reaches the cache.
    PlayerQuestData replied = *Quests();
    replied.lunch.emplace().unseenReplies = std::vector<QuestUnseenReplies>{Reply("from the reviewer")};
    DataInterface::instance()->SetPlayerQuestData(std::make_shared<PlayerQuestData>(replied));
    Settle();
    runtime.Step(0.02f);
    EXPECT_TRUE(badge->Enabled());
}

TEST_F(InboxNotifSetterTest, BeforeTheGameRootHasInitialisedTheBadgeKeepsItsState) {
    root->hasInitialized = false;
    Meal(QuestType::Lunch).unseenReplies = std::vector<QuestUnseenReplies>{Reply("tasty")};
    // The badge is set against what the record calls for, here and again below the other way
    // round, so an update in either direction would show.
    badge->SetEnabled(false);
    runtime.Step(0.02f);
    EXPECT_FALSE(badge->Enabled());
    Meal(QuestType::Lunch).unseenReplies.reset();
    badge->SetEnabled(true);
    runtime.Step(0.02f);
    EXPECT_TRUE(badge->Enabled());
}

}  // namespace
