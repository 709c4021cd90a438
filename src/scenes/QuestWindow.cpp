/*
 * Builds the meal quest screens as node trees and wires their buttons to the quest and village
 * components. BuildQuestWindows is the entry: it makes the window and board, then the tabs, pages,
 * send area, detail window and mailbox, and hands the results to MainCity and GameRoot. Tabs,
 * pages and pending marks share one numbering, where a quest's number is its index in Meals plus
 * one. Handlers capture raw pointers to components and nodes of these trees, so those have to live
 * as long as the buttons.
 */
#include "scenes/QuestWindow.h"

#include <string>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "quests/DisableWhen.h"
#include "quests/InboxNotifSetter.h"
#include "quests/PendSubWatcher.h"
#include "quests/SetQuestRewardVisibility.h"
#include "quests/SetQuestThing.h"
#include "quests/SubmissionText.h"
#include "quests/TaskDetailWnd.h"
#include "quests/TaskRequirements.h"
#include "quests/TaskWnd.h"
#include "scenes/MealSendPanels.h"
#include "scenes/QuestUi.h"
#include "scenes/StreakReminders.h"
#include "scenes/UiKit.h"
#include "scenes/WeeklyQuestWindow.h"
#include "village/GameRoot.h"
#include "village/MainCity.h"
#include "village/UIButtonScript.h"

namespace Scenes {

namespace {

using Engine::Color;
using Engine::Node;
using Detail = SetQuestThing::QuestDetail;
using SetType = SetQuestThing::QuestSetType;

struct Meal {
    const char* name;
    const char* label;
    const char* sprite;
};
// The order sets the quest numbers: Lunch at index 1 is quest 2 and the second child of Pages. The
// names also form node names such as TabLunch and LunchPage, and the tab handler looks the tabs up
// by them.
constexpr Meal Meals[] = {
    {"Breakfast", "Breakfast", "Quests/breakfast"}, {"Lunch", "Lunch", "Quests/lunch"}, {"Dinner", "Dinner", "Quests/dinner"}};

// An image that shows nothing until it is given a picture.
Node& BlankIcon(Node& parent, const std::string& name, Engine::Vec2 centre, Engine::Vec2 size) {
    Node& icon = UiNode(parent, name, centre, size);
    auto* image = icon.AddComponent<Engine::Image>();
    image->sprite = BlankSprite();
    // An empty icon still covers its rectangle, so it is kept out of hit testing and presses reach
    // what lies beneath.
    image->raycastTarget = false;
    return icon;
}

// The caller passes no quest number, only the game root; giftIndex picks the first or second gift,
// and the details that concern no gift pass 0.
SetQuestThing& Thing(Node& node, Detail detail, SetType type, int32_t giftIndex, GameRoot& gameRoot) {
    auto* thing = node.AddComponent<SetQuestThing>();
    thing->questDetail = detail;
    thing->questSetType = type;
    thing->giftIndex = giftIndex;
    thing->gameRoot = &gameRoot;
    return *thing;
}

// Count of the meal's submissions waiting for review, shown only while there are some.
void PendingMark(Node& tab, int32_t quest) {
    Node& mark = UiNode(tab, "PendingMark", {85, 85}, {76, 76});
    auto* when = mark.AddComponent<DisableWhen>();
    // Acting on the children leaves the mark node itself active, so the DisableWhen on it can
    // bring the bubble back after hiding it.
    when->disable = DisableWhen::Disabler::Children;
    when->isEnable = true;
    when->disableConditions = {DisableWhen::DisableCondition::QuestSubmissionAQueued};
    when->intA = quest;
    Node& bubble = UiIcon(mark, "Bubble", {0, 0}, {76, 76}, "Quests/pending");
    UiText(bubble, "Count", {0, 0}, {70, 70}, "", 36, Color::White()).AddComponent<SubmissionText>()->SubmissionID = quest;
}

// Builds the page of Meals[index]. Pages must be built in index order, because the tab handler
// picks a page by its position under Pages. The two buttons carry the quest number in their
// handlers, for example 3 on the Dinner page.
void BuildPage(Node& pages, int index, TaskWnd& wnd, GameRoot& gameRoot, UIButtonScript& rewardTaker) {
    const int32_t quest = index + 1;
    Engine::Runtime& runtime = pages.GetRuntime();
    Node& page = UiFill(pages, std::string(Meals[index].name) + "Page");
    Thing(UiText(page, "QuestName", {0, 290}, {880, 80}, "", 52, Ink), Detail::QuestName, SetType::Text, 0, gameRoot);
    Thing(UiText(page, "QuestBody", {0, 155}, {860, 190}, "", 32, Ink), Detail::Body, SetType::Text, 0, gameRoot);
    UiText(page, "RewardLabel", {-350, 30}, {200, 60}, "Reward", 34, Muted);
    for (int32_t gift = 0; gift < 2; ++gift) {
        // Gift 0 is centred at x -200 and gift 1 at 50; each amount sits 105 to the right, at -95
        // and 155.
        const float x = -200.0f + 250.0f * static_cast<float>(gift);
        Node& icon = BlankIcon(page, "GiftIcon" + std::to_string(gift), {x, 30}, {90, 90});
        SetQuestThing& kind = Thing(icon, Detail::GiftIndexType, SetType::ImageToCoinOrEnergy, gift, gameRoot);
        kind.CoinSprite = runtime.LoadSprite("drawGift/1");
        kind.EnergySprite = runtime.LoadSprite("drawGift/5");
        Thing(UiText(page, "GiftAmount" + std::to_string(gift), {x + 105, 30}, {140, 60}, "", 36, Ink),
              Detail::GiftIndexAmount, SetType::Text, gift, gameRoot);
    }
    TaskWnd* window = &wnd;
    UiButton(page, "BtnRewards", {360, 30}, {170, 80}, QuestGrey, "Details", "OpenDetailWnd",
             [window, quest] { window->OpenDetailWnd(quest); });

    // The reviewer's reply covers the waiting line while there is one.
    Node& reply = UiNode(page, "Reply", {0, -190}, {900, 250});
    // The visibility component sits on the holder, not on the card, so it stays on an active node
    // while the card is hidden.
    reply.AddComponent<SetQuestRewardVisibility>()->ID = quest;
    UiText(reply, "Waiting", {0, 0}, {860, 120}, "No reply yet. A reviewer answers every meal you send.", 32, Muted);
    Node& card = UiIcon(reply, "Card", {0, 0}, {900, 250}, "Quests/reply");
    card.GetComponent<Engine::Image>()->raycastTarget = true;
    Thing(UiText(card, "Tip", {-85, 15}, {500, 150}, "", 32, Ink), Detail::Tip, SetType::Text, 0, gameRoot);
    UIButtonScript* taker = &rewardTaker;
    UiButton(card, "BtnTakeReward", {320, 25}, {230, 110}, QuestGold, "Take reward", "TakeQuestReward", [taker, quest] {
        // One UIButtonScript serves all three pages, so the quest number has to be set before each
        // take; without this the script would still hold the number of the page used last.
        taker->SetQuestIndex(quest);
        taker->TakeQuestReward();
    });
    card.SetActive(false);
    page.SetActive(index == 0);
}

// Places the tabs at x -300, 0 and 300, each with its own UIButtonScript on the board. The handler
// walks the children of Pages when pressed, so the tabs may be built before the pages, but Pages
// must be a direct child of the board and hold nothing except the meal pages.
void BuildTabs(Node& board, Node& pages, GameRoot& gameRoot) {
    for (int i = 0; i < 3; ++i) {
        const float x = -300.0f + 300.0f * static_cast<float>(i);
        auto* script = board.AddComponent<UIButtonScript>();
        script->gameRoot = &gameRoot;
        const int32_t quest = i + 1;
        Node* pagesNode = &pages;
        Engine::Button& tab = UiSpriteButton(board, std::string("Tab") + Meals[i].name, {x, 560}, {200, 200},
                                             Meals[i].sprite, "SetQuestIndex", {});
        // The page of the meal made current is the one shown.
        tab.onClick.AddListener("SetQuestIndex", [script, quest, pagesNode] {
            script->SetQuestIndex(quest);
            // Child position p stands for quest p + 1: pressing Lunch gives quest 2, so child 1 is
            // shown and children 0 and 2 are hidden.
            for (int p = 0; p < pagesNode->ChildCount(); ++p) pagesNode->Child(p)->SetActive(p == quest - 1);
            Node* tabs = pagesNode->Parent();
            for (int t = 0; t < 3; ++t) {
                if (Node* other = tabs->FindChild(std::string("Tab") + Meals[t].name))
                    other->SetLocalScale(t == quest - 1 ? Engine::Vec3::One() : Engine::Vec3{0.82f, 0.82f, 1});
            }
        });
        // Tabs that are not current are drawn at 0.82, 164 units wide instead of 200; the handler
        // uses the same factor.
        if (i > 0) tab.GetNode()->SetLocalScale({0.82f, 0.82f, 1});
        UiText(*tab.GetNode(), "Label", {0, -122}, {260, 50}, Meals[i].label, 34, Ink);
        PendingMark(*tab.GetNode(), quest);
    }
}

void BuildSendArea(Node& board, MealSendPanels& panels, Node& weekly) {
    UiText(board, "SendHeading", {0, -340}, {800, 60}, "Send today's meal", 38, Ink);
    Node& field = UiPanel(board, "NoteInput", {-130, -440}, {640, 110}, Color::White());
    UiText(field, "Placeholder", {0, 0}, {600, 100}, "What did you eat?", 34, Muted)
        .GetComponent<Engine::Text>()
        ->alignment = Engine::TextAlignment::MiddleLeft;
    auto* input = field.AddComponent<Engine::InputField>();
    input->characterLimit = 200;
    // The field keeps the note until it is sent.
    const auto keep = [](const std::string&) {};
    // Neither listener stores the text; it stays in the input field, whose node the note script is
    // given through GO.
    input->onValueChanged.AddListener("NoteInput", keep);
    input->onEndEdit.AddListener("NoteInput", keep);
    auto* note = board.AddComponent<UIButtonScript>();
    note->GO = &field;
    note->enableThese = {panels.confirmation, panels.reward, panels.photo};
    UiButton(board, "BtnSendNote", {340, -440}, {240, 110}, QuestGreen, "Send note", "SendNote", [note] { note->SendNote(); });

    UIButtonScript* camera = panels.shutter;
    Node* view = panels.cameraView;
    UiSpriteButton(board, "BtnCamera", {-300, -600}, {170, 170}, "Quests/camera_button", "StartCamera", [camera, view] {
        view->SetActive(true);
        camera->StartCamera();
    });
    UiText(board, "CameraLabel", {-110, -600}, {200, 80}, "Take a photo", 32, Ink);
    Node* weeklyNode = &weekly;
    UiButton(board, "BtnWeekly", {270, -600}, {320, 110}, {0.55f, 0.4f, 0.85f, 1}, "Weekly quests", "OpenWeeklyQuests",
             [weeklyNode] { weeklyNode->SetActive(true); });
    UiText(board, "Rules", {0, -712}, {880, 50}, "Each meal: one photo and one note a day.", 28, Muted);
}

// Builds the hidden window that TaskWnd is given for a quest's details. Its backdrop covers the
// whole canvas. The two gift slots, at x -180 and 180, are handed over as one container, so their
// order and the names Icon and Amount are part of the contract.
Node& BuildDetailWindow(Node& window) {
    Node& detailNode = UiPanel(window, "TaskDetailWnd", {0, 0}, {CanvasWidth, CanvasHeight}, Backdrop);
    auto* detail = detailNode.AddComponent<TaskDetailWnd>();
    CloseOnEscape(detailNode, [detail] { detail->BtnClose(); });
    Node& card = UiPanel(detailNode, "Card", {0, 0}, {860, 900}, {1, 0.97f, 0.88f, 1});
    detail->txtTips = &UiText(card, "Title", {0, 360}, {780, 80}, "", 52, Ink);
    auto* requirements = detailNode.AddComponent<TaskRequirements>();
    requirements->text = UiText(card, "Requirement", {0, 210}, {760, 160}, "", 34, Ink).GetComponent<Engine::Text>();
    UiText(card, "RewardsLabel", {0, 70}, {600, 60}, "Quest rewards", 36, Muted);
    Node& gifts = UiNode(card, "GiftCtt", {0, -100}, {760, 240});
    for (int i = 0; i < 2; ++i) {
        Node& slot = UiNode(gifts, "Gift" + std::to_string(i), {-180.0f + 360.0f * static_cast<float>(i), 0}, {300, 220});
        BlankIcon(slot, "Icon", {0, 30}, {140, 140});
        UiText(slot, "Amount", {0, -75}, {280, 60}, "", 40, Ink);
    }
    detail->giftCtt = &gifts;
    UiButton(card, "BtnCloseDetail", {0, -360}, {260, 100}, QuestGrey, "Close", "BtnCloseDetail", [detail] { detail->BtnClose(); });
    detailNode.SetActive(false);
    return detailNode;
}

void BuildMailbox(Node& village, MainCity& mainCity, GameRoot& gameRoot) {
    MainCity* city = &mainCity;
    Engine::Button& mailbox = UiSpriteButton(village, "BtnMailbox", {450, 590}, {150, 150}, "Quests/mailbox", "OpenTaskWnd",
                                             [city] { city->OpenTaskWnd(); });
    Node& badge = UiIcon(*mailbox.GetNode(), "Badge", {48, 48}, {64, 64}, "Quests/badge");
    badge.AddComponent<InboxNotifSetter>()->gameRoot = &gameRoot;
    // Only the image is switched off: the node stays active, and with it the InboxNotifSetter it
    // carries.
    badge.GetComponent<Engine::Image>()->SetEnabled(false);
}

}  // namespace

void BuildQuestWindows(Node& canvas, Node& village, MainCity& mainCity, GameRoot& gameRoot) {
    Node& window = UiPanel(canvas, "TaskWnd", {0, 0}, {CanvasWidth, CanvasHeight}, Backdrop);
    auto* wnd = window.AddComponent<TaskWnd>();
    CloseOnEscape(window, [wnd] { wnd->BtnCloseWnd(); });
    Node& board = UiIcon(window, "Board", {0, 20}, {1000, 1700}, "Quests/board");
    board.GetComponent<Engine::Image>()->raycastTarget = true;
    UiText(board, "Heading", {0, 738}, {700, 80}, "Meal Quests", 48, Color::White());
    UiButton(board, "BtnCloseQuests", {420, 738}, {100, 100}, {0.85f, 0.25f, 0.2f, 1}, "X", "BtnCloseWnd",
             [wnd] { wnd->BtnCloseWnd(); });

    auto* rewardTaker = board.AddComponent<UIButtonScript>();
    rewardTaker->gameRoot = &gameRoot;
    Node& pages = UiNode(board, "Pages", {0, 0}, {920, 900});
    BuildTabs(board, pages, gameRoot);
    for (int i = 0; i < 3; ++i) BuildPage(pages, i, *wnd, gameRoot, *rewardTaker);

    // Built after the board, so the send panels lie over it; the detail window is added to the
    // window later still.
    MealSendPanels panels = BuildMealSendPanels(window);
    Node& weekly = BuildWeeklyQuestWindow(canvas, gameRoot);
    BuildSendArea(board, panels, weekly);
    wnd->TaskDetailWnd = &BuildDetailWindow(window);
    window.SetActive(false);
    // The city gets both the node and the component before InitTaskWnd is called, and by then the
    // detail window is in place too.
    mainCity.taskWndNode = &window;
    mainCity.taskWnd = wnd;
    wnd->InitTaskWnd(&mainCity);

    BuildStreakAndReminders(canvas, board, gameRoot);
    BuildMailbox(village, mainCity, gameRoot);
    gameRoot.UISubmissionSetter = panels.shutter;
    // The mailbox is looked up by name, so BuildMailbox must have run and the name must match the
    // one given there.
    gameRoot.goToQuestPageButton = village.FindChild("BtnMailbox");
    canvas.CreateChild("DebugReviewer")->AddComponent<PendSubWatcher>()->_gr = &gameRoot;
    // The list holds node names, so this string has to stay the same as the one passed to
    // CreateChild.
    gameRoot.keptOnSignOut.push_back("DebugReviewer");
}

}  // namespace Scenes
