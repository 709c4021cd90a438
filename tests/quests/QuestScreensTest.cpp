/*
 * Checks what the quest screens show for the cached constants and replies. The element tests pick
 * a meal through the root's lastActiveQuest, step the runtime one frame and read the node's text
 * or sprite. The window tests build a small node tree by hand, wire it to the village window and
 * call the button handlers directly. Many checks rely on marker texts such as "before" and "-",
 * which reveal whether a component wrote to a node or left it alone.
 */
#include <gtest/gtest.h>

#include "QuestFixture.h"
#include "engine/Image.h"
#include "quests/SetQuestRewardVisibility.h"
#include "quests/SetQuestThing.h"
#include "quests/TaskDetailWnd.h"
#include "quests/TaskRequirements.h"
#include "quests/TaskWnd.h"

namespace {

using namespace QuestTesting;
using Detail = SetQuestThing::QuestDetail;
using SetType = SetQuestThing::QuestSetType;

struct QuestScreensTest : QuestScene {
    // The two sprites are separate objects with different pixels, and the tests compare the
    // pointers.
    Engine::SpritePtr coin = Engine::Sprite::FromPicture("coin", Engine::Picture{1, 1, {1, 1, 1, 255}});
    Engine::SpritePtr energy = Engine::Sprite::FromPicture("energy", Engine::Picture{1, 1, {2, 2, 2, 255}});

    // Builds an element with both a text and a picture, so a test can also see that the kind not
    // asked for stays untouched. The text starts as "before" to show whether it was written.
    SetQuestThing* Element(Detail detail, SetType type, int32_t giftIndex = 0) {
        SetQuestThing* element = nullptr;
        runtime.Build([&] {
            Engine::Node* node = runtime.CreateNode("Element");
            node->AddComponent<Engine::Text>()->text = "before";
            node->AddComponent<Engine::Image>();
            element = node->AddComponent<SetQuestThing>();
            element->questDetail = detail;
            element->questSetType = type;
            element->giftIndex = giftIndex;
            element->CoinSprite = coin;
            element->EnergySprite = energy;
        });
        return element;
    }

    static std::string TextOf(SetQuestThing* element) { return element->GetNode()->GetComponent<Engine::Text>()->text; }
    static Engine::SpritePtr SpriteOf(SetQuestThing* element) {
        return element->GetNode()->GetComponent<Engine::Image>()->sprite;
    }
};

// One element and the text expected after a frame; "before" means the element must leave its text
// alone.
struct TextCase {
    int32_t quest;
    Detail detail;
    int32_t giftIndex;
    const char* shown;
};

TEST_F(QuestScreensTest, TextElementsShowTheCurrentQuestsNameBodyAndGifts) {
    // Body lines are joined with a line break. Dinner has no body, which writes an empty text over
    // "before", while a gift index outside the list or a missing reply writes nothing. Lunch has
    // gifts 0 and 1, so index 2 is the first one beyond.
    for (const TextCase c :
         {TextCase{1, Detail::QuestName, 0, "Healthy Breakfast"},
          TextCase{1, Detail::Body, 0, "Start well.\nEat fruit."}, TextCase{2, Detail::Body, 0, "Greens."},
          TextCase{3, Detail::Body, 0, ""}, TextCase{2, Detail::GiftIndexAmount, 1, "x 2"},
          TextCase{2, Detail::GiftIndexAmount, 0, "x 5"}, TextCase{2, Detail::GiftIndexType, 1, "energy"},
          TextCase{2, Detail::GiftIndexAmount, 2, "before"},  // beyond the gifts
          TextCase{1, Detail::GiftIndexType, -1, "before"}, TextCase{2, Detail::Tip, 0, "before"}}) {  // no reply
        SCOPED_TRACE(testing::Message() << "quest " << c.quest << ", detail " << static_cast<int>(c.detail) << ", gift "
                                        << c.giftIndex);
        root->lastActiveQuest = c.quest;
        // Each case gets a new element, so "before" can't be a leftover from the previous case.
        SetQuestThing* element = Element(c.detail, SetType::Text, c.giftIndex);
        runtime.Step(0.02f);
        EXPECT_EQ(TextOf(element), c.shown);
        runtime.Destroy(element->GetNode());
    }
}

TEST_F(QuestScreensTest, GiftPicturesShowTheCoinOrEnergySpriteByIndex) {
    // Lunch is the meal with two gifts, coin at 0 and energy at 1, so index 2 has none and its
    // picture stays empty.
    root->lastActiveQuest = 2;
    SetQuestThing* first = Element(Detail::GiftIndexType, SetType::ImageToCoinOrEnergy, 0);
    SetQuestThing* second = Element(Detail::GiftIndexType, SetType::ImageToCoinOrEnergy, 1);
    SetQuestThing* beyond = Element(Detail::GiftIndexType, SetType::ImageToCoinOrEnergy, 2);
    runtime.Step(0.02f);
    EXPECT_EQ(SpriteOf(first), coin);
    EXPECT_EQ(SpriteOf(second), energy);
    EXPECT_EQ(SpriteOf(beyond), nullptr);
    EXPECT_EQ(TextOf(first), "before");

    // The type is changed in the cached constants between frames. An unknown type must keep the
    // last sprite and not clear it.
    DataInterface::instance()->questConstants->lunch->gift->at(0).type = "star";  // neither coin nor energy
    runtime.Step(0.02f);
    EXPECT_EQ(SpriteOf(first), coin);
}

TEST_F(QuestScreensTest, TheTipFollowsTheFirstReplyAndStaysWhenTheRepliesGo) {
    root->lastActiveQuest = 3;
    SetQuestThing* tip = Element(Detail::Tip, SetType::Text);
    // Of the two replies the first is shown, so "Later" must not appear.
    Meal(QuestType::Dinner).unseenReplies = std::vector<QuestUnseenReplies>{Reply("More greens!"), Reply("Later")};
    runtime.Step(0.02f);
    EXPECT_EQ(TextOf(tip), "More greens!");
    // Taking the reward clears the replies of the active quest, dinner here. With no reply left
    // the element keeps its last text.
    root->TakeRewardAndResetReward();
    runtime.Step(0.02f);
    EXPECT_EQ(TextOf(tip), "More greens!");
}

TEST_F(QuestScreensTest, ADinnerRewardButtonAppearsWithAReplyAndGoesOnceTheRewardIsTaken) {
    Engine::Node* button = nullptr;
    runtime.Build([&] {
        Engine::Node* node = runtime.CreateNode("DinnerReward");
        node->CreateChild("Label");
        button = node->CreateChild("Button");
        // The component sits on the parent, which stays active while the button below it is
        // switched on and off. The ID uses the same numbering as lastActiveQuest, where 3 is
        // dinner.
        node->AddComponent<SetQuestRewardVisibility>()->ID = 3;
    });
    runtime.Step(0.02f);
    EXPECT_FALSE(button->ActiveSelf());
    Meal(QuestType::Dinner).unseenReplies = std::vector<QuestUnseenReplies>{Reply("ok")};
    runtime.Step(0.02f);
    EXPECT_TRUE(button->ActiveSelf());
    // The reward is taken for the active quest, so dinner has to be chosen first or its reply
    // would remain.
    root->lastActiveQuest = 3;
    root->TakeRewardAndResetReward();
    runtime.Step(0.02f);
    EXPECT_FALSE(button->ActiveSelf());
}

// What the window shows after opening a quest. An empty sprite name stands for a slot with no
// picture.
struct DetailCase {
    int32_t idx;
    const char* title;
    std::vector<std::string> amounts;  // of the three slots
    std::vector<std::string> sprites;
    std::vector<bool> shown;
};

TEST_F(QuestScreensTest, TheDetailWindowShowsWhatAReplyToTheMealIsWorth) {
    TaskWnd* wnd = nullptr;
    Engine::Node* detailNode = nullptr;
    TaskDetailWnd* detail = nullptr;
    Engine::Text* requirement = nullptr;
    runtime.Build([&] {
        Engine::Node* wndNode = runtime.CreateNode("TaskWnd");
        wnd = wndNode->AddComponent<TaskWnd>();
        detailNode = wndNode->CreateChild("Detail");
        detail = detailNode->AddComponent<TaskDetailWnd>();
        requirement = detailNode->CreateChild("Requirement")->AddComponent<Engine::Text>();
        detailNode->AddComponent<TaskRequirements>()->text = requirement;
        detail->txtTips = detailNode->CreateChild("Title");
        detail->txtTips->AddComponent<Engine::Text>()->text = "untitled";
        detail->giftCtt = detailNode->CreateChild("Gifts");
        // Child order matters: the icon is child 0 and the amount child 1, and the checks below
        // read them by position. The "-" stays in slots that were not filled.
        for (int i = 0; i < 3; ++i) {
            Engine::Node* slot = detail->giftCtt->CreateChild("Slot" + std::to_string(i));
            slot->CreateChild("Icon")->AddComponent<Engine::Image>();
            slot->CreateChild("Amount")->AddComponent<Engine::Text>()->text = "-";
        }
        // The window starts hidden, so the first case proves that opening it makes it visible.
        detailNode->SetActive(false);
        wnd->TaskDetailWnd = detailNode;
        wnd->InitTaskWnd(city);
    });
    // The fixture's meals: breakfast coin 1, lunch coin 5 and energy 2, dinner energy 3;
    // quest 4 has none, and no title: the window stays as it was.
    const std::vector<bool> one{true, false, false};
    // The cases share one window, so their order counts. Quest 4 follows quest 1 and must show the
    // same title and gift, since it changes nothing. Lunch comes last because it fills the second
    // slot, which the earlier cases expect to hold "-" and no picture. Titles are the window's
    // own: breakfast shows "Health Quest", not the constants' "Healthy Breakfast". A coin gift
    // shows the sprite named "1" and an energy gift the one named "5".
    for (const DetailCase& c :
         {DetailCase{1, "Health Quest", {"\u00d7 1", "-", "-"}, {"1", "", ""}, one},
          DetailCase{4, "Health Quest", {"\u00d7 1", "-", "-"}, {"1", "", ""}, one},
          DetailCase{3, "Dinner Quest", {"\u00d7 3", "-", "-"}, {"5", "", ""}, one},
          DetailCase{2, "Lunch Quest", {"\u00d7 5", "\u00d7 2", "-"}, {"1", "5", ""}, {true, true, false}}}) {
        SCOPED_TRACE(c.idx);
        wnd->OpenDetailWnd(c.idx);
        EXPECT_TRUE(detailNode->ActiveSelf());
        EXPECT_EQ(detail->txtTips->GetComponent<Engine::Text>()->text, c.title);
        EXPECT_EQ(requirement->text, "Send us a picture or message of something healthy that you ate today.");
        for (int i = 0; i < 3; ++i) {
            Engine::Node* slot = detail->giftCtt->Child(i);
            EXPECT_EQ(slot->Child(1)->GetComponent<Engine::Text>()->text, c.amounts[static_cast<size_t>(i)]);
            const Engine::SpritePtr sprite = slot->Child(0)->GetComponent<Engine::Image>()->sprite;
            // An empty slot has a null sprite, which has to be mapped to "" before its name can be
            // read.
            EXPECT_EQ(sprite ? sprite->name : "", c.sprites[static_cast<size_t>(i)]);
            EXPECT_EQ(slot->ActiveSelf(), c.shown[static_cast<size_t>(i)]) << "slot " << i;
        }
    }
    detail->BtnClose();
    EXPECT_FALSE(detailNode->ActiveSelf());
}

TEST_F(QuestScreensTest, TheCloseButtonAsksTheVillageWindowToCloseTheQuestWindow) {
    TaskWnd* wnd = nullptr;
    runtime.Build([&] {
        Engine::Node* node = runtime.CreateNode("TaskWnd");
        wnd = node->AddComponent<TaskWnd>();
        // The village window opens and closes the node it holds here, while InitTaskWnd gives the
        // quest window its way back to the village window. The close button needs both links.
        city->taskWndNode = node;
        wnd->InitTaskWnd(city);
    });
    city->OpenTaskWnd();
    EXPECT_TRUE(wnd->GetNode()->ActiveSelf());
    wnd->BtnCloseWnd();
    EXPECT_FALSE(wnd->GetNode()->ActiveSelf());
}

}  // namespace
