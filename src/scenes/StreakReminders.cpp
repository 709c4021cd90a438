/*
 * Adds the streak line and the bell to the quest board, and builds the window in which the player
 * sets a reminder time for each meal. The window's fields and switches report to RemindersWnd with
 * a meal index, and RemindersWnd keeps pointers to them in arrays with the same index. The window
 * is built before the bell, whose action opens it. The watcher sits outside the window, on the
 * canvas.
 */
#include "scenes/StreakReminders.h"

#include <string>

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "quests/MealReminderWatcher.h"
#include "quests/RemindersWnd.h"
#include "quests/StreakText.h"
#include "scenes/ClosableWindow.h"
#include "scenes/QuestUi.h"
#include "scenes/UiKit.h"
#include "village/GameRoot.h"

namespace Scenes {

namespace {

using Engine::Color;
using Engine::Node;

constexpr Color Pill{1, 0.93f, 0.78f, 1};
constexpr Color Toggle{0.55f, 0.4f, 0.85f, 1};

struct MealRow {
    const char* label;
    const char* handler;  // the time field's, for the driver's `type`
};
// The position in this table is the meal's index: 0 breakfast, 1 lunch, 2 dinner. The same number
// goes to SetReminderTime and ToggleReminder, so reordering the rows would change which meal a
// call means.
constexpr MealRow Rows[] = {
    {"Breakfast", "BreakfastReminderTime"}, {"Lunch", "LunchReminderTime"}, {"Dinner", "DinnerReminderTime"}};

void BuildStreakLine(Node& board) {
    Node& pill = UiPanel(board, "Streak", {0, 372}, {880, 58}, Pill);
    // The pill ignores presses, so it doesn't block what lies beneath it.
    pill.GetComponent<Engine::Image>()->raycastTarget = false;
    UiIcon(pill, "Flame", {-410, 0}, {52, 52}, "Quests/flame");
    UiText(pill, "TxtStreak", {25, 0}, {800, 54}, "", 28, Ink).AddComponent<StreakText>();
}

RemindersWnd& BuildRemindersWindow(Node& canvas) {
    Node& window = UiWindow(canvas, "RemindersWnd");
    auto* reminders = window.AddComponent<RemindersWnd>();
    RemindersWnd* self = reminders;
    // UiWindow supplies the ClosableWindow; its close action and the "Done" button both end in
    // CloseWnd.
    window.GetComponent<ClosableWindow>()->close = [self] { self->CloseWnd(); };
    Node& card = UiPanel(window, "Card", {0, 60}, {920, 980}, Cream);
    UiText(card, "Title", {0, 400}, {820, 80}, "Meal reminders", 52, Ink);
    UiText(card, "Explain", {0, 280}, {820, 130},
           "A note each day at the time you choose, while the game runs, on every device you play on.", 32, Ink);
    for (int32_t meal = 0; meal < 3; ++meal) {
        // Gives 110, -60 and -230. Rows are 130 high, which leaves 40 between them, and the last
        // one ends at -295, above the "Done" button's upper edge at -350.
        const float y = 110.0f - 170.0f * static_cast<float>(meal);
        const size_t i = static_cast<size_t>(meal);
        Node& row = UiNode(card, std::string(Rows[i].label) + "Reminder", {0, y}, {840, 130});
        UiLeftText(row, "Label", {-270, 0}, {280, 80}, Rows[i].label, 38, Ink);
        // The actions capture the meal by value: they run long after the loop, when its variable
        // is gone.
        Engine::InputField& time =
            UiInput(row, "InputTime", {40, 0}, 240, "HH:MM", Engine::InputContentType::Standard, Rows[i].handler,
                    [self, meal](const std::string& text) { self->SetReminderTime(meal, text); });
        // Just enough for HH:MM, such as 07:30.
        time.characterLimit = 5;
        reminders->timeFields[i] = &time;
        Engine::Button& toggle = UiButton(row, "BtnToggle", {300, 0}, {200, 100}, Toggle, "Off", "ToggleReminder",
                                          [self, meal] { self->ToggleReminder(meal); });
        // Stores the button's node, not that of its text.
        reminders->toggleLabels[i] = toggle.GetNode();
    }
    UiButton(card, "BtnCloseReminders", {0, -400}, {300, 100}, QuestGrey, "Done", "CloseRemindersWnd",
             [self] { self->CloseWnd(); });
    window.SetActive(false);
    return *reminders;
}

}  // namespace

void BuildStreakAndReminders(Node& canvas, Node& questBoard, GameRoot& gameRoot) {
    BuildStreakLine(questBoard);
    RemindersWnd& reminders = BuildRemindersWindow(canvas);
    RemindersWnd* wnd = &reminders;
    UiSpriteButton(questBoard, "BtnReminders", {-415, 738}, {100, 100}, "Quests/bell", "OpenRemindersWnd",
                   [wnd] { wnd->OpenWnd(); });
    // On its own canvas node, so the reminders window being inactive does not affect the watcher.
    canvas.CreateChild("MealReminders")->AddComponent<MealReminderWatcher>()->gameRoot = &gameRoot;
    // Must match the name of the node created above.
    gameRoot.keptOnSignOut.push_back("MealReminders");
}

}  // namespace Scenes
