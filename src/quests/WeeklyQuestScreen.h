#pragma once
// The weekly healthy-habit quests: the player opens one of three quest givers, starts its
// quest and answers "Have you done this today?" once a day; seven yes answers pay 200 coins.
// One quest is active at a time. The state lives in the shared QuestSO, which is saved to its
// file after every change; the screen takes it up again each time it is shown, so a screen
// opened on a later day offers that day's question.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "quests/QuestSO.h"

namespace Engine {
class Button;
class Component;
class Image;
class Node;
class Text;
}  // namespace Engine
class GameRoot;

class WeeklyQuestScreen : public Engine::Behaviour {
public:
    struct Quest {
        const char* title;
        const char* info;
    };
    static constexpr Quest Quests[3] = {
        {"Go Nuts!", "Eat nuts & dry fruits when craving in between meals when craving snacks for a week."},
        {"You're the zest!", "Start your day with a glass of lemon water!"},
        {"Keep it Simple", "Eat a simple salad comprising of carrots + tomatoes + cucumbers everyday!"},
    };
    static constexpr const char* Question = "Have you done this today?";
    static constexpr const char* AnotherActive = "Another quest is currently active";
    static constexpr int32_t DaysToComplete = 7;
    static constexpr double Prize = 200;

    Engine::Text* QuestTitle = nullptr;
    Engine::Text* QuestInfo = nullptr;
    Engine::Text* QuestionText = nullptr;
    Engine::Node* ButtonPanel = nullptr;
    Engine::Button* YesButton = nullptr;
    Engine::Button* NoButton = nullptr;
    Engine::Button* StartQuestButton = nullptr;
    Engine::Button* StopQuestButton = nullptr;
    std::shared_ptr<QuestSO> QuestData;
    // Where QuestData is kept; read when the screen wakes. Empty: in memory only (tests).
    std::filesystem::path questFile;
    Engine::Image* ProgressBar = nullptr;
    Engine::Image* ProgressBarFill = nullptr;
    float ProgressValue = 0;
    std::array<Engine::Button*, 3> QuestGivers{};
    std::vector<Engine::Image*> QuestScrolls;
    int32_t CurrentQuestNumber = -1;
    int32_t OpenQuestNumber = -1;
    int32_t QuestStartingDate = 0;
    int32_t LastTimeUpdated = 0;
    bool HasBeenUpdated = false;
    GameRoot* gameRoot = nullptr;  // none: the game root alive now

    void OpenQuest(int32_t questNumber, const std::string& questInfo, const std::string& questTitle);
    void StartQuest();
    void StopQuest();
    void AnswerYes();
    void AnswerNo();

protected:
    void Awake() override;
    void OnEnable() override;

private:
    void Fill();
    void ShowScroll(int32_t quest, bool shown);
    void Save();
    int32_t Today() const;
};
