// The send actions of the general button handler: a meal photo from the camera view, a note
// from the note field, and the quest buttons around them.
#include <filesystem>
#include <string>

#include "cloud/DataInterface.h"
#include "cloud/FirebaseController.h"
#include "engine/App.h"
#include "engine/InputField.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "framework/StageActorSimplify.h"
#include "presentation/GameSounds.h"
#include "quests/PhotoTaken.h"
#include "quests/QuestSubmissionHijacker.h"
#include "quests/WebcamTest.h"
#include "village/DevicePrefsController.h"
#include "village/GameRoot.h"
#include "village/UIButtonScript.h"

namespace {

// Gives null for an index past the end, so a scene that lists fewer nodes skips that panel.
Engine::Node* At(const std::vector<Engine::Node*>& nodes, size_t index) {
    return index < nodes.size() ? nodes[index] : nullptr;
}

// The reward panel's fifth child shows the energy just earned.
void ShowEnergyEarned(const std::vector<Engine::Node*>& enableThese, const char* energy) {
    Engine::Node* panel = At(enableThese, 1);
    Lumenkit::StageActorSimplify::SetString(panel ? panel->Child(4) : nullptr, energy);
}

}  // namespace

// Builds the folder name on the first call and keeps it in folder; later calls skip the directory
// step. The file name is fixed, so each snapshot is given the same path.
std::string UIButtonScript::SnapshotPath() {
    if (folder.empty()) {
        folder = (GetRuntime().GetApp().PersistentDataPath() / "screenshots").string();
        // The error_code form reports failure without throwing; the failure is logged and the path
        // is still returned.
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) GetRuntime().GetLog().Error("cannot make the snapshot folder " + folder + ": " + error.message());
    }
    return folder + "/photo.png";
}

// Sends a meal photo in a fixed order: check and mark the day, take the picture, upload it, pay
// the energy, fill the panels, then count the submission. Everything it depends on is looked up
// first, so an incomplete scene leaves the day unmarked.
void UIButtonScript::SendPhoto() {
    Engine::Log& log = GetRuntime().GetLog();
    GameRoot* root = Root();
    DevicePrefsController* prefs = DevicePrefsController::instance();
    DataInterface* data = DataInterface::instance();
    WebcamTest* camera = GO ? GO->GetComponent<WebcamTest>() : nullptr;
    if (!root || !prefs || !data || !camera) {
        log.Error(
            "UIButtonScript.SendPhoto: needs the game root, the device preferences, the data interface and "
            "a WebcamTest on GO");
        return;
    }
    // Read once and used for the check, the day's mark and imageQuest, so all three name the same
    // meal.
    const QuestType quest = root->GetCurrentQuest();
    if (prefs->HasLoggedInMealToday(quest, QuestSubmissionType::Photo)) {
        GameSounds::Play(GameSounds::Denied);
        return;
    }
    prefs->LogInMealToday(quest, QuestSubmissionType::Photo);
    root->imageQuest = quest;
    // Must be set before SendSubmission, because the kind added there is whatever this field
    // holds; SendNote sets Text at the same point.
    root->submissionType = GameRoot::SubmissionType::None;
    const std::string path = SnapshotPath();
    log.Info(path);
    // Without a picture nothing is sent; the day's mark stays, and the camera view says why.
    if (!camera->TakeSnapshot(path)) return;
    // A player without an id is passed on as an empty string.
    data->UploadImage("file://" + path, FirebaseController::instance().playerId().value_or(""));
    // The amount paid and the text on the next line are separate values and have to be changed
    // together.
    root->PayEnergy(4);
    ShowEnergyEarned(enableThese, "4");
    // The preview is optional: without the panel, its first child or a PhotoTaken on it, the
    // submission still goes on.
    if (Engine::Node* photoPanel = At(enableThese, 2)) {
        photoPanel->SetActive(true);
        Engine::Node* preview = photoPanel->Child(0);
        if (auto* taken = preview ? preview->GetComponent<PhotoTaken>() : nullptr) taken->SetPhotoTaken(path);
    }
    SendSubmission();
}

// The counterpart of SendPhoto for text, with its own mark for the day under the Text kind. It
// pays 1 energy where a photo pays 4.
void UIButtonScript::SendNote() {
    GameRoot* root = Root();
    DevicePrefsController* prefs = DevicePrefsController::instance();
    Engine::InputField* field = GO ? GO->GetComponent<Engine::InputField>() : nullptr;
    if (!root || !prefs || !field) {
        GetRuntime().GetLog().Error(
            "UIButtonScript.SendNote: needs the game root, the device preferences and the note's input field on GO");
        return;
    }
    const QuestType quest = root->GetCurrentQuest();
    if (prefs->HasLoggedInMealToday(quest, QuestSubmissionType::Text)) {
        GameSounds::Play(GameSounds::Denied);
        return;
    }
    prefs->LogInMealToday(quest, QuestSubmissionType::Text);
    root->submissionType = GameRoot::SubmissionType::Text;
    // Copied before the field is cleared on the next line; the other way round the note would be
    // lost.
    root->uploadText = field->GetText();
    field->SetTextWithoutNotify("");
    root->PayEnergy(1);
    ShowEnergyEarned(enableThese, "1");
    SendSubmission();
}

// The shared last step of both send actions, run after they have set submissionType. It relies on
// the order of enableThese: 0 is the confirmation panel, 1 the reward panel, and 2 the photo panel
// that SendPhoto uses.
void UIButtonScript::SendSubmission() {
    Engine::Node* confirmation = At(enableThese, 0);
    auto* hijacker = confirmation ? confirmation->GetComponent<QuestSubmissionHijacker>() : nullptr;
    if (!hijacker) {
        GetRuntime().GetLog().Error(
            "UIButtonScript.SendSubmission: enableThese[0] must be the confirmation panel with a "
            "QuestSubmissionHijacker");
        return;
    }
    confirmation->SetActive(true);
    hijacker->UpdateSubmissionsText();
    GameSounds::Play(GameSounds::Send);
    // ShowEnergyEarned has already written the amount into this panel, so it appears with the
    // right number.
    if (Engine::Node* reward = At(enableThese, 1)) reward->SetActive(true);
}

void UIButtonScript::StartCamera() {
    // Without GO or a WebcamTest on it the camera buttons do nothing and log nothing, unlike the
    // send actions.
    if (auto* camera = GO ? GO->GetComponent<WebcamTest>() : nullptr) camera->StartCamera();
}

void UIButtonScript::StopCamera() {
    if (auto* camera = GO ? GO->GetComponent<WebcamTest>() : nullptr) camera->StopCamera();
}

void UIButtonScript::SetQuestIndex(int32_t i) {
    if (GameRoot* root = Root()) root->SetLastActiveQuest(i);
}

// Like the other quest buttons here, it only forwards to the game root and does nothing when there
// is none.
void UIButtonScript::TakeQuestReward() {
    if (GameRoot* root = Root()) root->TakeRewardAndResetReward();
}

void UIButtonScript::ResetSubmissions(int32_t i) {
    if (GameRoot* root = Root()) root->ResetSubmissions(i);
}

void UIButtonScript::ResetSubmissionReward(int32_t i) {
    if (GameRoot* root = Root()) root->ResetSubmissionReward(i);
}
