#pragma once
// The player's daily meal reminders: per meal a time of day ("HH:MM", the player's local
// time) and whether it is on. Kept in the player's quest record, so they follow the player
// to every device; each change is saved at once.
#include <array>
#include <optional>
#include <string>

#include "engine/Math.h"
#include "framework/StageActorSimplify.h"
#include "records/Records.h"

namespace Engine {
class InputField;
class Node;
}  // namespace Engine

class RemindersWnd : public Lumenkit::StageActorSimplify {
public:
    static constexpr const char* BadTimeTip = "Give the time as HH:MM, for example 12:30.";
    // The times offered before the player picks one.
    static constexpr std::array<int32_t, 3> DefaultHour{8, 12, 19};
    static constexpr std::array<int32_t, 3> DefaultMinute{0, 30, 0};

    std::array<Engine::InputField*, 3> timeFields{};  // breakfast, lunch, dinner
    std::array<Engine::Node*, 3> toggleLabels{};      // buttons whose text reads "On" or "Off"
    Engine::Color onColor{0.3f, 0.7f, 0.35f, 1};
    Engine::Color offColor{0.6f, 0.6f, 0.62f, 1};

    void OpenWnd();
    void CloseWnd() { Hide(); }
    void ToggleReminder(int32_t meal);
    void SetReminderTime(int32_t meal, const std::string& text);

    // "7:05", "07:05" → 7 h 5 min; none for anything else.
    static std::optional<std::pair<int32_t, int32_t>> ParseTime(const std::string& text);
    static std::string FormatTime(int32_t hour, int32_t minute);
    // The meal's reminder as the record holds it, or the default, off.
    static MealReminder ReminderOf(const PlayerQuestData& quests, int32_t meal);

protected:
    void OnBeforeDestroy() override {}

private:
    void Refresh();
    void Store(const MealReminder& reminder);
};
