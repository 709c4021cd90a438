#pragma once
// The login scene's driver: passes the form's input to the sign-in, sign-up, guest and
// social requests, shows their outcome as tips and, once per frame, runs the gate that
// resumes a saved player and hands over to "MainCity" when the player's records are cached.
//
// Collaborators: FirebaseController, DataInterface and the game root must exist before the
// first frame; the version check must have woken before this (it may clear the preferences
// that the creation step reads).
#include <functional>
#include <string>
#include <vector>

#include "cloud/Credentials.h"
#include "cloud/GuestAccount.h"
#include "engine/Behaviour.h"

namespace Engine {
class Button;
class InputField;
class Node;
}  // namespace Engine

class LoadScene : public Engine::Behaviour {
public:
    static constexpr const char* FirstTimeOpeningKey = "FIRSTTIMEOPENING";
    static constexpr const char* TutorialEventKey = "FBEVENTSET";
    static constexpr const char* PlayerIdKey = "playerId";
    static constexpr const char* GuestEmailKey = GuestAccount::EmailKey;
    static constexpr const char* GuestPasswordKey = GuestAccount::PasswordKey;  // protected
    // Further guest e-mails tried when a sign-up with the generated one fails (it is taken).
    static constexpr int GuestSignUpRetries = 3;
    // Shown instead of the sign-up's messages when the account is a guest's, who typed no
    // e-mail or password.
    static constexpr const char* GuestWelcomeMessage = "Welcome! You are playing as a guest.";
    static constexpr const char* GuestFailedMessage = "A guest game could not be started. Please try again.";

    // Set by the scene.
    Engine::Node* signIn = nullptr;
    Engine::Button* btnEnter = nullptr;
    std::vector<Engine::InputField*> signInTextBoxes;
    std::vector<Engine::InputField*> signUpTextBoxes;
    Engine::Node* TutorialScreen = nullptr;
    // Loads the game scene once the player is signed in and loaded; set by the scene builder,
    // which knows the game (the login subsystem does not).
    std::function<void()> enterGameScene;

    std::string inputEmail;
    std::string password;
    bool isAutoSignedIn = false;

    // Empty input keeps the earlier value; the last two also make btnEnter usable.
    void NameInputBoxChanges(const std::string& inputStr);
    void InputBoxChanged(const std::string& inputStr);
    void PasswordInputBoxChanges(const std::string& inputStr);

    // A request the player starts here (these five and the forms' buttons) takes the place
    // of a resume of the saved player that is still loading: the gate resumes nobody on
    // this scene from then on, and the saved player's records and signed-in state are let go.
    void EnterGame();
    void CreateNewAccount();
    // The forms' own buttons (and Return in their password fields): what the player sees in
    // the form's two fields, e-mail then password, is what is sent, an empty field included;
    // nothing typed into the other form earlier counts.
    void SignInWithForm();
    void SignUpWithForm();
    void GuestLogin();
    void LoginWithFb();
    // Signs in once with the credentials saved under "e" and "p", when there are any.
    void LoadPlayerData();
    void ClearSignInTexts();
    void ClearSignUpTexts();

    // `length` characters drawn uniformly from A-Z and 0-9 with the engine's random numbers.
    static std::string RandomString(int length);
    // A new guest's name: "Guest " and four digits drawn with the engine's random numbers.
    static std::string GuestName();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void MakeEnterUsable();
    void TakeTypedCredentials(const std::vector<Engine::InputField*>& boxes);
    // New guest credentials, kept in the fields and on the device.
    Cloud::Credentials NewGuest();
    // Every request the player starts here: the resume gives way, and whether it is a guest's.
    void StartRequest(bool guest);
    void CancelResume();
    bool warnedAboutPlayerId = false;
    bool resuming = false;         // the saved player is made current by the gate, not yet loaded
    bool resumeCancelled = false;  // the player asked for another sign-in on this scene
    bool guestRequest = false;     // the last request started here is a guest's (its sign-up, then its sign-in)
};
