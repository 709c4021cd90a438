#pragma once
// The daily meal reminders of the player's quest record: at each one's local time of day,
// while the game runs (in a window, minimised or not), a note outside the window through
// the app's notifier and a tip in the game, unless that meal was sent already that day. A
// reminder missed by more than LateSeconds (the machine slept) is dropped, not shown late.
// A reminder shown leaves a badge up (on the village's Quests button) until the player opens
// the quest window.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/Behaviour.h"
#include "records/QuestTypes.h"
#include "records/Records.h"

class GameRoot;
namespace Engine {
class Node;
}

class MealReminderWatcher : public Engine::Behaviour {
public:
    static constexpr int64_t LateSeconds = 15 * 60;
    static constexpr const char* Title = "Meal Village";

    GameRoot* gameRoot = nullptr;         // the game root's instance when unset
    Engine::Node* badge = nullptr;        // shown from a reminder until the player looks
    Engine::Node* questWindow = nullptr;  // looking: this shown

    bool ReminderUnseen() const { return unseen; }

    // The moment in (fromUtc, toUtc] at which the reminder's time of day falls, local time
    // being offsetSeconds from UTC; none when it does not fall in between.
    static std::optional<int64_t> DueBetween(const MealReminder& reminder, int64_t fromUtc, int64_t toUtc,
                                             int64_t offsetSeconds);
    // The meal has a submission sent on the local day of utcSeconds.
    static bool SentThatDay(const ChildQuest* meal, int64_t utcSeconds, int64_t offsetSeconds);
    static std::string Body(QuestType meal);

protected:
    void Update() override;

private:
    void ShowBadge();

    std::optional<int64_t> lastCheck;
    bool unseen = false;
};
