/*
 * Runs the weekly quests on two sets of state: the screen's own fields, which steer what is shown,
 * and QuestData, which is what Save writes. Awake loads the file and wires the buttons, OnEnable
 * copies the stored state into the fields, and OpenQuest picks the controls for the chosen giver.
 * Starting, stopping and answering change both sets and then save. A CurrentQuestNumber of -1
 * means no quest is active, and HasBeenUpdated means the day's question is already answered.
 */
#include "quests/WeeklyQuestScreen.h"

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "village/GameRoot.h"

namespace {

// Together with the node overload below this lets texts, buttons, images and plain nodes be
// switched the same way. Null elements are skipped, so a scene may leave some unset.
void Shown(Engine::Component* element, bool shown) {
    if (element && element->GetNode()) element->GetNode()->SetActive(shown);
}

void Shown(Engine::Node* node, bool shown) {
    if (node) node->SetActive(shown);
}

void Say(Engine::Text* text, const std::string& value) {
    if (text) text->text = value;
}

void Bind(Engine::Button* button, const char* operation, std::function<void()> handler) {
    if (button) button->onClick.AddListener(operation, std::move(handler));
}

}  // namespace

int32_t WeeklyQuestScreen::Today() const { return QuestSO::Today(GetRuntime().GetClock()); }

void WeeklyQuestScreen::Awake() {
    // From here on QuestData is not null, which the other methods rely on when they use it
    // unchecked.
    if (!QuestData) QuestData = std::make_shared<QuestSO>();
    if (!questFile.empty()) {
        std::string error;
        *QuestData = QuestSO::Load(questFile, error);
        if (!error.empty()) GetRuntime().GetLog().Warning(error);
    }
    Bind(StartQuestButton, "StartQuest", [this] { StartQuest(); });
    Bind(StopQuestButton, "StopQuest", [this] { StopQuest(); });
    Bind(YesButton, "AnswerYes", [this] { AnswerYes(); });
    Bind(NoButton, "AnswerNo", [this] { AnswerNo(); });
    for (int32_t i = 0; i < 3; ++i) {
        // The index is captured by value because the handler runs long after the loop variable is
        // gone.
        Bind(QuestGivers[static_cast<size_t>(i)], "OpenQuest",
             [this, i] { OpenQuest(i, Quests[i].info, Quests[i].title); });
    }
}

void WeeklyQuestScreen::OnEnable() {
    QuestStartingDate = QuestData->QuestStartingDate;
    LastTimeUpdated = QuestData->LastTimeUpdated;
    CurrentQuestNumber = QuestData->CurrentQuestNumber;
    ProgressValue = static_cast<float>(QuestData->QuestProgress);
    Fill();
    // With no active quest the number is -1, which matches no index, so all scrolls are hidden.
    for (int32_t i = 0; i < static_cast<int32_t>(QuestScrolls.size()); ++i) ShowScroll(i, i == CurrentQuestNumber);
    // If the last answer was stored when Today() gave 100, the question stays closed while it
    // gives 100 and opens again at 101.
    HasBeenUpdated = QuestData->LastAnswerDate == Today();
    // Nothing is open until a quest giver is picked.
    OpenQuestNumber = -1;
    Say(QuestTitle, "Weekly quests");
    Say(QuestInfo, "Pick one of the three quest givers.");
    Shown(QuestionText, false);
    Shown(ButtonPanel, false);
    Shown(StartQuestButton, false);
    Shown(StopQuestButton, false);
    Shown(ProgressBar, false);
}

// Three cases: the active quest offers stop, plus the question if the day is unanswered; with none
// active, start is offered; with another one active, only a notice appears. For example, with
// quest 1 active, opening giver 2 shows the notice and no buttons.
void WeeklyQuestScreen::OpenQuest(int32_t questNumber, const std::string& questInfo, const std::string& questTitle) {
    OpenQuestNumber = questNumber;
    if (questNumber == CurrentQuestNumber) {
        Shown(QuestionText, !HasBeenUpdated);
        Shown(ButtonPanel, !HasBeenUpdated);
        Shown(StartQuestButton, false);
        Shown(StopQuestButton, true);
        Shown(ProgressBar, true);
        Say(QuestionText, Question);
    } else {
        if (CurrentQuestNumber == -1) {
            Shown(StartQuestButton, true);
            Shown(QuestionText, false);
        } else {
            Shown(StartQuestButton, false);
            Shown(QuestionText, true);
            Say(QuestionText, AnotherActive);
        }
        Shown(ButtonPanel, false);
        Shown(StopQuestButton, false);
        Shown(ProgressBar, false);
    }
    Say(QuestTitle, questTitle);
    Say(QuestInfo, questInfo);
}

void WeeklyQuestScreen::StartQuest() {
    // OnEnable sets OpenQuestNumber to -1, so a start before any giver is picked ends here.
    if (CurrentQuestNumber != -1 || OpenQuestNumber < 0 || OpenQuestNumber > 2) return;
    HasBeenUpdated = false;
    CurrentQuestNumber = OpenQuestNumber;
    ProgressValue = 0;
    QuestData->QuestProgress = 0;
    Fill();
    Shown(ProgressBar, true);
    // The question, not whatever notice the text last held.
    Say(QuestionText, Question);
    Shown(QuestionText, true);
    Shown(ButtonPanel, true);
    Shown(StartQuestButton, false);
    ShowScroll(CurrentQuestNumber, true);
    QuestData->QuestStartingDate = QuestData->LastTimeUpdated = Today();
    QuestData->CurrentQuestNumber = OpenQuestNumber;
    // Goes with HasBeenUpdated = false above. If the old date were kept, an answer given today to
    // an earlier quest would close this one's question when the screen is next shown.
    QuestData->LastAnswerDate = 0;
    Save();
}

void WeeklyQuestScreen::AnswerYes() {
    // One answer a day, for the active quest only.
    if (CurrentQuestNumber == -1 || HasBeenUpdated) return;
    HasBeenUpdated = true;
    LastTimeUpdated = Today();
    ProgressValue += 1;
    QuestData->QuestProgress = static_cast<int32_t>(ProgressValue);
    QuestData->LastAnswerDate = LastTimeUpdated;
    Fill();
    Shown(QuestionText, false);
    Shown(ButtonPanel, false);
    // Progress grows by one from a whole number, and a float holds such small whole numbers
    // exactly, so == is reliable. The sixth yes gives 6 and goes on; the seventh gives 7 and pays.
    if (ProgressValue == static_cast<float>(DaysToComplete)) {
        if (GameRoot* root = gameRoot ? gameRoot : GameRoot::instance()) {
            root->AddCoins(Prize);
        } else {
            GetRuntime().GetLog().Error("WeeklyQuestScreen: no game root to pay the weekly quest's coins to");
        }
        // The finished quest is over for the stored state too, so it is not offered again.
        CurrentQuestNumber = -1;
        QuestData->CurrentQuestNumber = -1;
        Save();
        // The scroll is left as it is here; the next OnEnable hides it, since no index equals -1.
        GetNode()->SetActive(false);
        return;
    }
    Save();
}

// Uses up the day's answer just as a yes does but leaves the progress alone, so yes, no, yes on
// three days gives 2 of 7.
void WeeklyQuestScreen::AnswerNo() {
    if (CurrentQuestNumber == -1 || HasBeenUpdated) return;
    HasBeenUpdated = true;
    LastTimeUpdated = Today();
    QuestData->LastAnswerDate = LastTimeUpdated;
    Shown(QuestionText, false);
    Shown(ButtonPanel, false);
    Save();
}

void WeeklyQuestScreen::StopQuest() {
    if (CurrentQuestNumber == -1) return;
    // Has to come before CurrentQuestNumber is set to -1, which would no longer name a scroll. The
    // stored progress is left as it is; StartQuest sets it back to 0.
    ShowScroll(CurrentQuestNumber, false);
    HasBeenUpdated = false;
    CurrentQuestNumber = -1;
    Shown(QuestionText, false);
    Shown(ButtonPanel, false);
    Shown(StopQuestButton, false);
    Shown(ProgressBar, false);
    Shown(StartQuestButton, true);
    QuestData->QuestStartingDate = QuestData->LastTimeUpdated = Today();
    QuestData->CurrentQuestNumber = -1;
    Save();
}

void WeeklyQuestScreen::Fill() {
    // The fill is the completed share: 3 yes answers give 3 / 7, about 0.43.
    if (ProgressBarFill) ProgressBarFill->SetFillAmount(ProgressValue / static_cast<float>(DaysToComplete));
}

void WeeklyQuestScreen::ShowScroll(int32_t quest, bool shown) {
    // Covers both -1 and a scene with fewer scrolls than quests.
    if (quest < 0 || quest >= static_cast<int32_t>(QuestScrolls.size())) return;
    Shown(QuestScrolls[static_cast<size_t>(quest)], shown);
}

void WeeklyQuestScreen::Save() {
    if (questFile.empty()) return;
    std::string error;
    // A failed write is only logged; the screen goes on with the state in memory.
    if (!QuestData->Save(questFile, error))
        GetRuntime().GetLog().Error("WeeklyQuestScreen: the weekly quest is not saved: " + error);
}
