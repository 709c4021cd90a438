/*
 * Builds the meal quest window, its detail window and the village mailbox, and wires them to the
 * game root. A meal is known by a number from 1 to 3, one more than its index in the Meals table,
 * and tabs, pages and button handlers all use that pair. MealPages switches between the pages,
 * shared scripts on the board send notes and take rewards, and the panels for sending and replies
 * come from other builders. BuildQuestWindows runs the steps in an order that matters, because
 * later steps capture or look up nodes that earlier ones create.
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
#include "quests/MealPages.h"
#include "quests/MealReminderWatcher.h"
#include "quests/PendSubWatcher.h"
#include "quests/ReplyHistoryWnd.h"
#include "quests/RewardTakenPanel.h"
#include "quests/SetQuestRewardVisibility.h"
#include "quests/SetQuestThing.h"
#include "quests/SubmissionText.h"
#include "quests/TaskDetailWnd.h"
#include "quests/TaskRequirements.h"
#include "quests/TaskWnd.h"
#include "quests/WaitingSubmissionView.h"
#include "scenes/MealReplyPanels.h"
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
// Order sets the quest numbers: Breakfast is 1, Lunch 2, Dinner 3. The loops below run to a fixed
// 3, so another meal needs them changed too.
constexpr Meal Meals[] = {{"Breakfast", "Breakfast", "Quests/breakfast"},
                          {"Lunch", "Lunch", "Quests/lunch"},
                          {"Dinner", "Dinner", "Quests/dinner"}};

// An image that shows nothing until it is given a picture.
Node& BlankIcon(Node& parent, const std::string& name, Engine::Vec2 centre, Engine::Vec2 size) {
    Node& icon = UiNode(parent, name, centre, size);
    auto* image = icon.AddComponent<Engine::Image>();
    image->sprite = BlankSprite();
    image->raycastTarget = false;
    return icon;
}

// Binds one node to one detail of a quest. giftIndex tells the two gift slots apart; for the other
// details the callers pass 0.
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
    // Only the children are switched; the mark itself stays active, so the component on it can
    // keep checking and bring the bubble back.
    when->disable = DisableWhen::Disabler::Children;
    when->isEnable = true;
    when->disableConditions = {DisableWhen::DisableCondition::QuestSubmissionAQueued};
    when->intA = quest;
    Node& bubble = UiIcon(mark, "Bubble", {0, 0}, {76, 76}, "Quests/pending");
    UiText(bubble, "Count", {0, 0}, {70, 70}, "", 36, Color::White()).AddComponent<SubmissionText>()->SubmissionID =
        quest;
}

// The buttons and panels every meal page shares.
struct PageParts {
    // The handlers in BuildPage copy these pointers, so all four must be set before the first page
    // is built and the objects must live as long as the buttons.
    TaskWnd* wnd = nullptr;
    UIButtonScript* rewardTaker = nullptr;
    RewardTakenPanel* rewardTaken = nullptr;
    ReplyHistoryWnd* history = nullptr;
};

// index runs from 0 to 2 and also picks the meal; the caller relies on exactly one child being
// added to pages per call.
void BuildPage(Node& pages, int index, const PageParts& parts, GameRoot& gameRoot) {
    const int32_t quest = index + 1;
    Engine::Runtime& runtime = pages.GetRuntime();
    Node& page = UiFill(pages, std::string(Meals[index].name) + "Page");
    Thing(UiText(page, "QuestName", {0, 290}, {880, 80}, "", 52, Ink), Detail::QuestName, SetType::Text, 0, gameRoot);
    Thing(UiText(page, "QuestBody", {0, 155}, {860, 190}, "", 32, Ink), Detail::Body, SetType::Text, 0, gameRoot);
    UiText(page, "RewardLabel", {-375, 30}, {120, 60}, "Reward", 30, Muted);
    for (int32_t gift = 0; gift < 2; ++gift) {
        // Gift 0 gets x = -255 and gift 1 gets x = -50; each amount stands 95 to the right, at
        // -160 and 45.
        const float x = -255.0f + 205.0f * static_cast<float>(gift);
        Node& icon = BlankIcon(page, "GiftIcon" + std::to_string(gift), {x, 30}, {90, 90});
        SetQuestThing& kind = Thing(icon, Detail::GiftIndexType, SetType::ImageToCoinOrEnergy, gift, gameRoot);
        kind.CoinSprite = runtime.LoadSprite("drawGift/1");
        kind.EnergySprite = runtime.LoadSprite("drawGift/5");
        Thing(UiText(page, "GiftAmount" + std::to_string(gift), {x + 95, 30}, {110, 60}, "", 34, Ink),
              Detail::GiftIndexAmount, SetType::Text, gift, gameRoot);
    }
    TaskWnd* window = parts.wnd;
    UiButton(page, "BtnRewards", {192, 30}, {150, 76}, QuestGrey, "Details", "OpenDetailWnd",
             [window, quest] { window->OpenDetailWnd(quest); });
    ReplyHistoryWnd* history = parts.history;
    UiButton(page, "BtnHistory", {348, 30}, {150, 76}, QuestGrey, "History", "OpenReplyHistory",
             [history, quest] { history->OpenWnd(quest); });

    // The reviewer's reply covers what waits for one while there is one.
    Node& reply = UiNode(page, "Reply", {0, -190}, {900, 250});
    reply.AddComponent<SetQuestRewardVisibility>()->ID = quest;
    Node& waiting = UiNode(reply, "Waiting", {0, 0}, {900, 250});
    auto* view = waiting.AddComponent<WaitingSubmissionView>();
    view->quest = quest;
    view->gameRoot = &gameRoot;
    view->photo = &BlankIcon(waiting, "Photo", {-330, 0}, {220, 220});
    view->text = &UiText(waiting, "Text", {0, 0}, {860, 200}, WaitingSubmissionView::NothingWaits, 32, Muted);
    // Same place and size as Waiting and added after it, so the card lies on top when it is
    // active.
    Node& card = UiIcon(reply, "Card", {0, 0}, {900, 250}, "Quests/reply");
    card.GetComponent<Engine::Image>()->raycastTarget = true;
    Thing(UiText(card, "Tip", {-85, 15}, {500, 150}, "", 32, Ink), Detail::Tip, SetType::Text, 0, gameRoot);
    UIButtonScript* taker = parts.rewardTaker;
    RewardTakenPanel* taken = parts.rewardTaken;
    GameRoot* root = &gameRoot;
    UiButton(card, "BtnTakeReward", {320, 25}, {230, 110}, QuestGold, "Take reward", "TakeQuestReward",
             [taker, taken, root, quest] {
                 // One script serves all three pages, so it must be told the meal on each press
                 // before it takes the reward.
                 taker->SetQuestIndex(quest);
                 // The count tells whether a reward was really taken: if it goes from 3 to 4 the
                 // panel shows what was paid, and if it stays at 3 nothing opens.
                 const int32_t before = root->rewardsTaken;
                 taker->TakeQuestReward();
                 if (root->rewardsTaken != before) taken->ShowReward(root->lastRewardTaken, root->lastRewardWorth);
             });
    card.SetActive(false);
    page.SetActive(index == 0);
}

// Fills the tabs and reply marks of MealPages but not its pages, which do not exist yet;
// BuildQuestWindows stores them as it builds them. Slot 0 of each array belongs to quest 1.
MealPages& BuildTabs(Node& board, GameRoot& gameRoot) {
    auto* mealPages = board.AddComponent<MealPages>();
    mealPages->gameRoot = &gameRoot;
    for (int i = 0; i < 3; ++i) {
        const float x = -300.0f + 300.0f * static_cast<float>(i);
        const int32_t quest = i + 1;
        Engine::Button& tab = UiSpriteButton(board, std::string("Tab") + Meals[i].name, {x, 560}, {200, 200},
                                             Meals[i].sprite, "SetQuestIndex", {});
        // The page of the meal made current is the one shown.
        tab.onClick.AddListener("SetQuestIndex", [mealPages, quest] { mealPages->ShowMeal(quest); });
        if (i > 0) tab.GetNode()->SetLocalScale({MealPages::OtherTabScale, MealPages::OtherTabScale, 1});
        UiText(*tab.GetNode(), "Label", {0, -122}, {260, 50}, Meals[i].label, 34, Ink);
        PendingMark(*tab.GetNode(), quest);
        Node& replyMark = UiIcon(*tab.GetNode(), "ReplyMark", {-80, 80}, {72, 72}, "Quests/badge");
        replyMark.SetActive(false);
        const size_t slot = static_cast<size_t>(i);
        mealPages->tabs[slot] = tab.GetNode();
        mealPages->replyMarks[slot] = &replyMark;
    }
    return *mealPages;
}

// Notes and photos share the same three result panels, so the OK button wired in
// BuildMealSendPanels closes them after either kind of send.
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
    input->onValueChanged.AddListener("NoteInput", keep);
    input->onEndEdit.AddListener("NoteInput", keep);
    // The board already has the reward taker's UIButtonScript, so this is a second one of that
    // type. Handlers hold each by pointer; a lookup by type on the board could not tell them
    // apart.
    auto* note = board.AddComponent<UIButtonScript>();
    note->GO = &field;
    note->enableThese = {panels.confirmation, panels.reward, panels.photo};
    UiButton(board, "BtnSendNote", {340, -440}, {240, 110}, QuestGreen, "Send note", "SendNote",
             [note] { note->SendNote(); });

    UIButtonScript* camera = panels.shutter;
    Node* view = panels.cameraView;
    UiSpriteButton(board, "BtnCamera", {-300, -600}, {170, 170}, "Quests/camera_button", "StartCamera", [camera, view] {
        // The feed with the camera component lies under this view, so the view is made active
        // before the camera is started.
        view->SetActive(true);
        camera->StartCamera();
    });
    UiText(board, "CameraLabel", {-110, -600}, {200, 80}, "Take a photo", 32, Ink);
    Node* weeklyNode = &weekly;
    UiButton(board, "BtnWeekly", {270, -600}, {320, 110}, {0.55f, 0.4f, 0.85f, 1}, "Weekly quests", "OpenWeeklyQuests",
             [weeklyNode] { weeklyNode->SetActive(true); });
    UiText(board, "Rules", {0, -712}, {880, 50}, "Each meal: one photo and one note a day.", 28, Muted);
}

// Returns the node and not the component, since that is what TaskWnd keeps. The two gift slots
// stand at x = -180 and 180, each with an empty picture and amount to be filled in.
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
        Node& slot =
            UiNode(gifts, "Gift" + std::to_string(i), {-180.0f + 360.0f * static_cast<float>(i), 0}, {300, 220});
        BlankIcon(slot, "Icon", {0, 30}, {140, 140});
        UiText(slot, "Amount", {0, -75}, {280, 60}, "", 40, Ink);
    }
    detail->giftCtt = &gifts;
    UiButton(card, "BtnCloseDetail", {0, -360}, {260, 100}, QuestGrey, "Close", "BtnCloseDetail",
             [detail] { detail->BtnClose(); });
    detailNode.SetActive(false);
    return detailNode;
}

void BuildMailbox(Node& village, MainCity& mainCity, GameRoot& gameRoot, MealPages& mealPages) {
    MainCity* city = &mainCity;
    MealPages* pages = &mealPages;
    // The mailbox opens the meal whose reply it announces.
    Engine::Button& mailbox =
        UiSpriteButton(village, "BtnMailbox", {450, 590}, {150, 150}, "Quests/mailbox", "OpenTaskWnd", [city, pages] {
            // The window is opened first and the page chosen afterwards, so the meal with the
            // reply has the last word over whichever page was current.
            city->OpenTaskWnd();
            pages->ShowMealWithReply();
        });
    Node& badge = UiIcon(*mailbox.GetNode(), "Badge", {48, 48}, {64, 64}, "Quests/badge");
    badge.AddComponent<InboxNotifSetter>()->gameRoot = &gameRoot;
    // Only the image is turned off. The node stays active, so the InboxNotifSetter on it can still
    // run.
    badge.GetComponent<Engine::Image>()->SetEnabled(false);
}

// A reminder shown stays marked on the village's Quests button until the quest window opens.
void MarkReminders(Node& canvas, Node& village, Node& questWindow) {
    // Both nodes are looked up once, by name. If either is absent no badge is made and nothing is
    // logged.
    Node* quests = village.FindChild("BtnQuests");
    Node* watcherNode = canvas.FindChild("MealReminders");
    auto* watcher = watcherNode ? watcherNode->GetComponent<MealReminderWatcher>() : nullptr;
    if (!quests || !watcher) return;
    Node& badge = UiIcon(*quests, "ReminderBadge", {48, 48}, {64, 64}, "Quests/bell");
    badge.SetActive(false);
    watcher->badge = &badge;
    watcher->questWindow = &questWindow;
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
    MealPages& mealPages = BuildTabs(board, gameRoot);

    MealSendPanels panels = BuildMealSendPanels(window);
    PageParts parts{wnd, rewardTaker, &BuildRewardTakenPanel(window), &BuildReplyHistoryWindow(window, gameRoot)};
    for (int i = 0; i < 3; ++i) {
        BuildPage(pages, i, parts, gameRoot);
        // pages started empty and each BuildPage adds one child, so child i is the page just
        // built, for example child 2 for Dinner.
        mealPages.pages[static_cast<size_t>(i)] = pages.Child(i);
    }
    // Built before the send area, whose Weekly quests button captures this node.
    Node& weekly = BuildWeeklyQuestWindow(canvas, gameRoot);
    BuildSendArea(board, panels, weekly);
    wnd->TaskDetailWnd = &BuildDetailWindow(window);
    window.SetActive(false);
    mainCity.taskWndNode = &window;
    mainCity.taskWnd = wnd;
    // Runs after the detail window and the village's two pointers are set, so it finds them in
    // place.
    wnd->InitTaskWnd(&mainCity);

    BuildStreakAndReminders(canvas, board, gameRoot);
    BuildMailbox(village, mainCity, gameRoot, mealPages);
    // Looks for the MealReminders node on the canvas, so it must come after whatever adds that
    // node.
    MarkReminders(canvas, village, window);
    gameRoot.UISubmissionSetter = panels.shutter;
    // Found by name, so this needs BuildMailbox to have run.
    gameRoot.goToQuestPageButton = village.FindChild("BtnMailbox");
    canvas.CreateChild("DebugReviewer")->AddComponent<PendSubWatcher>()->_gr = &gameRoot;
    // The list holds names, so this string must match the child created above.
    gameRoot.keptOnSignOut.push_back("DebugReviewer");
}

}  // namespace Scenes
