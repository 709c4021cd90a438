#pragma once
// The game's entry point to the signed-in player: records each sign-in outcome and turns
// it into the login scene's message, makes a new player's records and saves the player's
// records when the game asks. It holds no records itself; every getter reads DataInterface.
//
// One for the whole run: the first one woken (or made by instance() when code runs before
// the login scene exists) becomes the instance, starts DataInterface and FirebaseUtils and
// survives scene loads; one created later (the login scene loaded again) disables itself.
// Put it on a node of its own. FirebaseUtils::Install must have run before.
#include <memory>
#include <string>

#include "cloud/Backend.h"
#include "cloud/SignInState.h"
#include "engine/Behaviour.h"
#include "engine/Handles.h"
#include "records/Records.h"

class FirebaseController : public Engine::Behaviour {
public:
    // Makes the instance (on a new node "FirebaseController") when there is none yet.
    static FirebaseController& instance();
    // Forgets the instance and sets the class-wide fields back (tests).
    static void ResetForTests();

    // Plain fields the login scene and the version check read once per frame.
    static inline bool signedIn = false;
    static inline Records::Text ErrorMessage;  // one slot: a new message replaces one not yet shown
    static inline Records::Text appVersion;
    // For the player, whatever scene is up: the session has ended, or progress is not saved.
    // Shown as a tip and cleared by the login subsystem's SessionNotice.
    static inline Records::Text SessionMessage;
    // Left for the login scene when a sign-up has made the account (which is signed in then).
    static constexpr const char* AccountCreatedMessage = "Your account is ready. Welcome to Meal Village!";

    std::string email;
    SignInState signInState = SignInState::WrongEorP;

    const Records::Text& playerId() const;
    std::shared_ptr<PlayerData> playerData() const;
    std::shared_ptr<PlayerQuestData> playerQuestData() const;
    std::shared_ptr<QuestConstants> questConstants() const;

    void SetSignInState(SignInState sis, const std::string& playerId = "");
    // Writes a new player's records; callers make `playerId` the current player first.
    // `playerName`: the name to start with; empty: the e-mail.
    void InitializePlayerID(const std::string& playerId, const std::string& userEmail,
                            const std::string& playerName = "");
    PlayerData GetInitializedPlayerData(const std::string& playerId, const std::string& userEmail) const;
    PlayerQuestData GetInitializedQuestData() const;
    // Saves the current player's PlayerData and PlayerQuestData whole.
    void UpdateFirebaseData();
    // Saves another player's record (a raid), replacing the cached copy.
    // `done`, when given, hears whether the backend stored it (a raid must know).
    void UpdateFirebaseFriendData(const std::shared_ptr<PlayerData>& pd,
                                  Cloud::Backend::Done<Cloud::BackendStatus> done = {});
    void SetUserActivities();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

private:
    // Reads null once the instance is gone, so a destroyed one is never handed out.
    static inline Engine::ComponentRef<FirebaseController> _instance;
    static inline bool tokenStarted = false;  // push events are subscribed once per run
};
