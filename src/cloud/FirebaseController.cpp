/*
 * Keeps one live controller and passes its frame hooks on to FirebaseUtils and its record requests
 * on to DataInterface. Whichever of instance() and Awake comes first starts DataInterface and then
 * Firebase; Start subscribes to push messages after that. Sign-in outcomes arrive through
 * SetSignInState, which either leaves a text in the static ErrorMessage or, on success, refreshes
 * DataInterface and raises signedIn. Saves take the cached records from DataInterface and hand
 * them back to it for writing.
 */
#include "cloud/FirebaseController.h"

#include "cloud/DataInterface.h"
#include "cloud/FirebaseUtils.h"
#include "engine/GameLog.h"
#include "engine/Runtime.h"
#include "records/NewPlayerRecords.h"

namespace {

using Engine::GameLog;

// playerId() returns a reference, so it needs an object that outlives the call when there is no
// DataInterface.
const Records::Text noPlayer;

}  // namespace

FirebaseController& FirebaseController::instance() {
    if (FirebaseController* live = _instance.Get()) return *live;
    DataInterface::StartUp();
    // Awake makes this call again for the same component; InitializeFirebase returns at once when
    // its flag is set, so the kit is not started twice.
    FirebaseUtils::InitializeFirebase();
    Engine::Node* node = Engine::Runtime::Current().CreateNode("FirebaseController");
    node->DontDestroyOnLoad();
    // Inside a build Awake comes later; the instance is needed now.
    FirebaseController* made = node->AddComponent<FirebaseController>();
    _instance = made;
    return *made;
}

void FirebaseController::ResetForTests() {
    _instance = {};
    tokenStarted = false;
    signedIn = false;
    ErrorMessage.reset();
    appVersion.reset();
    SessionMessage.reset();
}

void FirebaseController::Awake() {
    // The same component is let through because instance() may have stored it before its Awake
    // ran. Only a different, still living controller disables this one; after a destroyed one the
    // reference reads null and this one takes over.
    if (_instance && _instance.Get() != this) {
        GameLog().Info("FirebaseController: one exists already and stays; this copy is disabled");
        SetEnabled(false);
        return;
    }
    _instance = this;
    DataInterface::StartUp();
    FirebaseUtils::InitializeFirebase();
    GetNode()->DontDestroyOnLoad();
}

void FirebaseController::Start() {
    // The flag is static, so a controller that takes the place of a destroyed one does not
    // subscribe to push messages a second time.
    if (_instance.Get() != this || tokenStarted) return;
    tokenStarted = true;
    FirebaseUtils::TokenStart();
}

void FirebaseController::Update() {
    // Only the instance drives the session watch, so a second controller in the scene does not add
    // another pass per frame.
    if (_instance.Get() == this) FirebaseUtils::WatchSession();
}

void FirebaseController::OnApplicationPause(bool paused) {
    if (_instance.Get() == this) FirebaseUtils::OnApplicationPause(paused);
}

const Records::Text& FirebaseController::playerId() const {
    const DataInterface* data = DataInterface::instance();
    return data ? data->playerId : noPlayer;
}

std::shared_ptr<PlayerData> FirebaseController::playerData() const {
    const DataInterface* data = DataInterface::instance();
    return data ? data->GetPlayerData(data->playerId) : nullptr;
}

std::shared_ptr<PlayerQuestData> FirebaseController::playerQuestData() const {
    const DataInterface* data = DataInterface::instance();
    return data ? data->playerQuestData : nullptr;
}

std::shared_ptr<QuestConstants> FirebaseController::questConstants() const {
    const DataInterface* data = DataInterface::instance();
    return data ? data->questConstants : nullptr;
}

// `id` matters only for Success; the other states leave it unused, which is why it may be empty.
void FirebaseController::SetSignInState(SignInState sis, const std::string& id) {
    signInState = sis;
    GameLog().Info("sign in state " + std::string(SignInStateName(sis)));
    switch (sis) {
        case SignInState::WrongEorP:
            ErrorMessage = "Wrong email or password. Please try again.";
            break;
        case SignInState::UnverifiedEmail:
            ErrorMessage = "Please verify your email.";
            break;
        case SignInState::Success:
            GameLog().Info("sign in success");
            // Refreshed before signedIn is raised, so code that polls the flag finds DataInterface
            // already switched to this player.
            DataInterface::RefreshDataInterface(id);
            signedIn = true;
            break;
        case SignInState::Invalid:
            ErrorMessage = "Invalid Email Or Password.";
            break;
        case SignInState::CreatedEmailSuccessfully:
            // Good news uses the same slot as the errors, so it too replaces a message not yet
            // shown.
            ErrorMessage = AccountCreatedMessage;
            break;
        // Only the state is recorded. The player's records may not exist yet; CheckForFirstTime
        // makes them if needed and then reports Success.
        case SignInState::FacebookSuccess:
            break;
    }
}

void FirebaseController::InitializePlayerID(const std::string& id, const std::string& userEmail,
                                            const std::string& playerName) {
    // Started first, so that instance() can be dereferenced below without a null test.
    DataInterface::StartUp();
    DataInterface& data = *DataInterface::instance();
    auto record = std::make_shared<PlayerData>(GetInitializedPlayerData(id, userEmail));
    if (!playerName.empty()) record->playerName = playerName;
    data.SetPlayerData(id, record);
    // No id is passed with the quest record, unlike the player record above: this is why the
    // caller must have made `id` the current player beforehand.
    data.SetPlayerQuestData(std::make_shared<PlayerQuestData>(GetInitializedQuestData()));
}

PlayerData FirebaseController::GetInitializedPlayerData(const std::string& id, const std::string& userEmail) const {
    // The leading :: picks the free function. Without it the name would resolve to this member,
    // which would call itself without end.
    return ::GetInitializedPlayerData(id, userEmail);
}

PlayerQuestData FirebaseController::GetInitializedQuestData() const { return ::GetInitializedQuestData(); }

void FirebaseController::UpdateFirebaseData() {
    DataInterface* data = DataInterface::instance();
    std::shared_ptr<PlayerData> record = playerData();
    if (!data || !record) return;
    // The record is saved under the id it carries, so without one there is no key to write to. The
    // quest record is then left unsaved as well.
    if (!record->playerId) {
        GameLog().Warning("the cached player record has no playerId; it is not saved");
        return;
    }
    data->SetPlayerData(*record->playerId, record);
    if (std::shared_ptr<PlayerQuestData> quests = playerQuestData()) data->SetPlayerQuestData(quests);
}

void FirebaseController::UpdateFirebaseFriendData(const std::shared_ptr<PlayerData>& pd,
                                                  Cloud::Backend::Done<Cloud::BackendStatus> done) {
    DataInterface* data = DataInterface::instance();
    if (!data || !pd) {
        // Both early returns answer `done` with an error before this call returns; otherwise
        // `done` is handed on to SetPlayerData, and the answer comes through there.
        if (done) done(Cloud::BackendStatus{"no friend's record to save"});
        return;
    }
    if (!pd->playerId) {
        GameLog().Warning("the friend's record has no playerId; it is not saved");
        if (done) done(Cloud::BackendStatus{"the friend's record has no playerId"});
        return;
    }
    data->SetPlayerData(*pd->playerId, pd, std::move(done));
}

void FirebaseController::SetUserActivities() {
    DataInterface* data = DataInterface::instance();
    std::shared_ptr<PlayerData> record = playerData();
    if (!data || !record || !record->playerId) return;
    data->SetUserActivities(*record->playerId);
}
