/*
 * Assembles the weekly quest window as a node tree and hands its parts to a WeeklyQuestScreen
 * component, which sits on the window node and receives pointers to the texts, pictures and
 * buttons as they are made. The X button and Escape both merely deactivate the window, so the tree
 * and the component survive closing. The last step hides the window, which leaves showing it to
 * the caller.
 */
#include "scenes/WeeklyQuestWindow.h"

#include <memory>
#include <string>

#include "engine/App.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "quests/WeeklyQuestScreen.h"
#include "scenes/QuestUi.h"
#include "scenes/UiKit.h"

namespace Scenes {

namespace {

using Engine::Color;
using Engine::Node;

// Entry i belongs to quest i: the loop below uses one index for these pictures, the giver buttons,
// the scrolls and WeeklyQuestScreen::Quests.
constexpr const char* GiverSprites[] = {"Quests/giver_nuts", "Quests/giver_lemon", "Quests/giver_salad"};

}  // namespace

Node& BuildWeeklyQuestWindow(Node& canvas, GameRoot& gameRoot) {
    Engine::Runtime& runtime = canvas.GetRuntime();
    Node& window = UiPanel(canvas, "WeeklyQuestScreen", {0, 0}, {CanvasWidth, CanvasHeight}, Backdrop);
    auto* screen = window.AddComponent<WeeklyQuestScreen>();
    CloseOnEscape(window, [node = &window] { node->SetActive(false); });
    screen->gameRoot = &gameRoot;
    screen->QuestData = std::make_shared<QuestSO>();
    screen->questFile = runtime.GetApp().PersistentDataPath() / "weekly-quest.json";
    Node& board = UiIcon(window, "Board", {0, 0}, {980, 1600}, "Quests/board");
    UiText(board, "Heading", {0, 695}, {700, 80}, "Weekly Quests", 48, Color::White());
    Node* self = &window;
    UiButton(board, "BtnCloseWeekly", {410, 695}, {100, 100}, {0.85f, 0.25f, 0.2f, 1}, "X", "CloseWeeklyQuests",
             [self] { self->SetActive(false); });
    screen->QuestTitle = UiText(board, "QuestTitle", {0, 560}, {860, 80}, "", 50, Ink).GetComponent<Engine::Text>();
    screen->QuestInfo = UiText(board, "QuestInfo", {0, 430}, {820, 160}, "", 34, Ink).GetComponent<Engine::Text>();
    for (int i = 0; i < 3; ++i) {
        const float x = -300.0f + 300.0f * static_cast<float>(i);
        screen->QuestGivers[static_cast<size_t>(i)] =
            &UiSpriteButton(board, "QuestGiver" + std::to_string(i), {x, 200}, {240, 240}, GiverSprites[i], "", {});
        // The three scrolls share one spot and start hidden, so showing more than one at a time
        // would stack them.
        Node& scroll = UiIcon(board, "QuestScroll" + std::to_string(i), {0, -40}, {620, 300}, "Quests/scroll");
        UiText(scroll, "Active", {0, 10}, {440, 160},
               std::string("Active quest\n") + WeeklyQuestScreen::Quests[i].title, 36, Ink);
        scroll.SetActive(false);
        screen->QuestScrolls.push_back(scroll.GetComponent<Engine::Image>());
    }
    Node& bar = UiIcon(board, "ProgressBar", {0, -250}, {700, 70}, "Quests/progress_bar");
    Node& fill = UiIcon(bar, "Fill", {0, 0}, {700, 70}, "Quests/progress_fill");
    UiText(bar, "Days", {0, -70}, {500, 50}, "7 yes answers win 200 coins", 28, Muted);
    screen->ProgressBar = bar.GetComponent<Engine::Image>();
    screen->ProgressBarFill = fill.GetComponent<Engine::Image>();
    screen->QuestionText = UiText(board, "Question", {0, -390}, {820, 80}, "", 40, Ink).GetComponent<Engine::Text>();
    Node& answers = UiNode(board, "Answers", {0, -500}, {800, 130});
    screen->ButtonPanel = &answers;
    // The answer, start and stop buttons get neither an operation nor a handler here; the screen
    // is given their addresses instead.
    screen->YesButton = &UiButton(answers, "BtnYes", {-170, 0}, {280, 110}, QuestGreen, "Yes", "", {});
    screen->NoButton = &UiButton(answers, "BtnNo", {170, 0}, {280, 110}, {0.85f, 0.3f, 0.25f, 1}, "No", "", {});
    // Start and stop occupy the same place with the same size, so one covers the other unless just
    // one is active.
    screen->StartQuestButton = &UiButton(board, "BtnStart", {0, -640}, {360, 110}, QuestGold, "Start quest", "", {});
    screen->StopQuestButton = &UiButton(board, "BtnStop", {0, -640}, {360, 110}, QuestGrey, "Stop quest", "", {});
    window.SetActive(false);
    return window;
}

}  // namespace Scenes
