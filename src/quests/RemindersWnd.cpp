/*
 * Shows and edits three daily reminders held in the cached player quest record. Toggling or
 * entering a time changes a copy of the meal's reminder and hands it to Store, which writes it
 * into the record, asks the game root to save and redraws. Refresh goes the other way, from the
 * record to the fields, labels and colours. Without a record the window shows the defaults and
 * edits do nothing.
 */
#include "quests/RemindersWnd.h"

#include <cstdio>

#include "cloud/FirebaseController.h"
#include "engine/App.h"
#include "engine/GameLog.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "framework/RFrameWork.h"
#include "village/GameRoot.h"

namespace {

bool ValidMeal(int32_t meal) { return meal >= 0 && meal <= 2; }

constexpr const char* MealNames[] = {"breakfast", "lunch", "dinner"};

// Accepts one or two ASCII digits and nothing else, so a sign, an inner blank or empty text gives
// none and the value stays within 0 to 99.
std::optional<int32_t> Digits(const std::string& text) {
    if (text.empty() || text.size() > 2) return std::nullopt;
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

// Drops outer spaces, splits at the first colon, then checks the ranges. "7:05" gives 7 and 5;
// "7:5" fails because minutes need two digits, "24:00" because of the hour, and "1:02:03" because
// what follows the first colon is too long.
std::optional<std::pair<int32_t, int32_t>> RemindersWnd::ParseTime(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    // Empty or all-space text has no first character; substr would throw if given npos as its
    // start.
    if (first == std::string::npos) return std::nullopt;
    const std::string trimmed = text.substr(first, last - first + 1);
    const size_t colon = trimmed.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::optional<int32_t> hour = Digits(trimmed.substr(0, colon));
    const std::string minutes = trimmed.substr(colon + 1);
    const std::optional<int32_t> minute = minutes.size() == 2 ? Digits(minutes) : std::nullopt;
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
    return std::make_pair(*hour, *minute);
}

std::string RemindersWnd::FormatTime(int32_t hour, int32_t minute) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(hour), static_cast<int>(minute));
    return text;
}

MealReminder RemindersWnd::ReminderOf(const PlayerQuestData& quests, int32_t meal) {
    if (quests.reminders) {
        for (const MealReminder& reminder : *quests.reminders)
            if (reminder.meal == meal) return reminder;
    }
    // A meal outside 0 to 2 borrows the times of meal 0, which keeps the array index in range; the
    // returned reminder still carries the number asked for.
    const size_t i = static_cast<size_t>(ValidMeal(meal) ? meal : 0);
    return MealReminder{meal, false, DefaultHour[i], DefaultMinute[i]};
}

void RemindersWnd::OpenWnd() {
    Show();
    Refresh();
}

void RemindersWnd::Refresh() {
    const std::shared_ptr<PlayerQuestData> quests = FirebaseController::instance().playerQuestData();
    for (int32_t meal = 0; meal < 3; ++meal) {
        const MealReminder reminder = ReminderOf(quests ? *quests : PlayerQuestData{}, meal);
        const size_t i = static_cast<size_t>(meal);
        // Set without notifying, so that redrawing a field is not taken for an edit by the player.
        if (timeFields[i]) timeFields[i]->SetTextWithoutNotify(FormatTime(reminder.hour, reminder.minute));
        SetString(toggleLabels[i], reminder.on ? "On" : "Off");
        if (auto* image = toggleLabels[i] ? toggleLabels[i]->GetComponent<Engine::Image>() : nullptr)
            image->color = reminder.on ? onColor : offColor;
    }
}

void RemindersWnd::ToggleReminder(int32_t meal) {
    const std::shared_ptr<PlayerQuestData> quests = FirebaseController::instance().playerQuestData();
    if (!quests || !ValidMeal(meal)) return;
    // A meal with no entry yet starts from its default, which is off, so the first toggle of lunch
    // stores 12:30, on.
    MealReminder reminder = ReminderOf(*quests, meal);
    reminder.on = !reminder.on;
    Store(reminder);
}

void RemindersWnd::SetReminderTime(int32_t meal, const std::string& text) {
    const std::shared_ptr<PlayerQuestData> quests = FirebaseController::instance().playerQuestData();
    if (!quests || !ValidMeal(meal)) return;
    const auto time = ParseTime(text);
    if (!time) {
        Lumenkit::RFrameWork::Instance()->AddTips(BadTimeTip);
        // Puts the stored time back in place of the text that could not be read.
        Refresh();
        return;
    }
    MealReminder reminder = ReminderOf(*quests, meal);
    // Leaving the field as it was is no choice; picking another time means wanting the reminder.
    if (reminder.hour == time->first && reminder.minute == time->second) {
        // The times are compared as numbers, so "7:05" counts as unchanged when 07:05 is stored;
        // the redraw restores the two-digit form.
        Refresh();
        return;
    }
    reminder.hour = time->first;
    reminder.minute = time->second;
    reminder.on = true;
    Store(reminder);
}

// Needs a meal from 0 to 2, since it indexes MealNames; both callers check this first.
void RemindersWnd::Store(const MealReminder& reminder) {
    const std::shared_ptr<PlayerQuestData> quests = FirebaseController::instance().playerQuestData();
    if (!quests) return;
    if (!quests->reminders) quests->reminders.emplace();
    bool replaced = false;
    // Goes through the whole list without stopping, so if a meal has several entries they all end
    // up equal, whichever one ReminderOf finds first.
    for (MealReminder& each : *quests->reminders) {
        if (each.meal != reminder.meal) continue;
        each = reminder;
        replaced = true;
    }
    if (!replaced) quests->reminders->push_back(reminder);
    Engine::GameLog().Info(std::string("the ") + MealNames[reminder.meal] + " reminder is " +
                           (reminder.on ? "on at " + FormatTime(reminder.hour, reminder.minute) : std::string("off")));
    if (GameRoot* root = GameRoot::instance()) root->SaveToFirebase();
    Refresh();
    // Switching a reminder on is the moment a browser may ask to show notes outside the game.
    if (reminder.on) GetRuntime().GetApp().WantNotifications();
}
