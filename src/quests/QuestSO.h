#pragma once
// The weekly quests' state, shared by the screens that show it. It is kept in a file in the
// persistent data folder (not in the device preferences, which a sign-out or a new version
// clears), so a started quest and its progress survive restarts.
//
// Days are whole local dates written as year * 10000 + month * 100 + day (20240305), so the
// 5th of one month is not taken for the 5th of the next.
#include <cstdint>
#include <filesystem>
#include <string>

namespace Engine {
class Clock;
}

struct QuestSO {
    int32_t QuestStartingDate = 0;
    int32_t LastTimeUpdated = 0;      // the day of the last start, stop or answer
    int32_t CurrentQuestNumber = -1;  // 0..2, -1 for none
    int32_t QuestProgress = 0;        // yes answers of the active quest
    // The day the active quest's question was last answered; 0 for not yet. Kept apart from
    // LastTimeUpdated, which a start also sets, so the question stays open on the start day.
    int32_t LastAnswerDate = 0;

    static int32_t Today(const Engine::Clock& clock);
    // A missing file gives the state before any quest was started; a damaged one too, with
    // `error` saying why (the file is left for a person to look at).
    static QuestSO Load(const std::filesystem::path& file, std::string& error);
    bool Save(const std::filesystem::path& file, std::string& error) const;
};
