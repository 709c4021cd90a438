/*
 * Carries the player from the login form to the game. The request methods first call StartRequest,
 * which gives up a resume in progress, and then ask DataInterface to sign in or up; the outcome
 * comes back through the static FirebaseController::ErrorMessage, which Update polls. Update deals
 * with a pending message, then tries the saved player, then waits for the records and finally
 * calls enterGameScene. A finished sign-up leads to a sign-in with inputEmail and password, so
 * these fields have to hold the new account's credentials until then.
 */
#include "login/LoadScene.h"

#include "cloud/DataInterface.h"
#include "cloud/FirebaseController.h"
#include "cloud/FirebaseUtils.h"
#include "engine/Button.h"
#include "engine/Handles.h"
#include "engine/InputField.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Runtime.h"
#include "framework/RFrameWork.h"
#include "village/DevicePrefsController.h"

namespace {

constexpr const char RandomAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// The array holds 36 characters and a terminating zero, 37 bytes in all; the 1 taken off keeps
// that zero from being drawn.
constexpr int RandomAlphabetSize = sizeof RandomAlphabet - 1;

// Started by FirebaseController; a missing one is a scene without its controller.
DataInterface* Data(Engine::Log& log, const char* operation) {
    DataInterface* data = DataInterface::instance();
    if (!data) {
        log.Error(std::string("LoadScene.") + operation +
                  ": the data interface is not started; put a FirebaseController in the login scene");
    }
    return data;
}

}  // namespace

void LoadScene::Awake() {
    Engine::Prefs& prefs = GetRuntime().GetPrefs();
    // An absent key reads as 1, so a first launch, or one after the preferences were cleared,
    // passes this test; the 0 written below ends it for later launches.
    if (prefs.GetInt(FirstTimeOpeningKey, 1) != 1) return;
    GetRuntime().GetLog().Info("First Time Opening");
    prefs.SetInt(FirstTimeOpeningKey, 0);
    prefs.SetInt(TutorialEventKey, 1);
    if (TutorialScreen) TutorialScreen->SetActive(true);
}

void LoadScene::Start() {
    if (signIn) signIn->SetActive(true);
    MakeEnterUsable();
}

void LoadScene::Update() {
    Engine::Runtime& runtime = GetRuntime();
    Engine::Prefs& prefs = runtime.GetPrefs();
    Engine::Log& log = runtime.GetLog();

    if (prefs.GetInt(TutorialEventKey, 1) == 1) {
        DataInterface::FacebookTutorialEvent();
        prefs.SetInt(TutorialEventKey, 0);
    }

    if (FirebaseController::ErrorMessage) {
        const std::string message = *FirebaseController::ErrorMessage;
        // The sign-up has made the account: sign in with what was typed (or generated).
        const bool created = message == FirebaseController::AccountCreatedMessage;
        // EnterGame clears guestRequest through StartRequest, so the flag is kept here and put
        // back afterwards. Without that, a guest whose sign-in then fails would see the ordinary
        // message instead of GuestFailedMessage.
        const bool guest = guestRequest;
        if (created) {
            EnterGame();
            guestRequest = guest;  // the guest's own sign-in
        }
        std::string tip = message;
        if (guest) tip = created ? GuestWelcomeMessage : GuestFailedMessage;
        Lumenkit::RFrameWork::Instance()->AddTips(tip);
        FirebaseController::ErrorMessage.reset();
        return;
    }

    // Runs again on each frame that gets this far while the key is there. The first successful
    // pass sets signedIn, so later passes no longer depend on SignedInAs. Deleting the key in the
    // second branch keeps SignInAgain from being called again on the next frame.
    if (!resumeCancelled && prefs.HasKey(PlayerIdKey)) {
        const std::string savedId = prefs.GetString(PlayerIdKey);
        // A damaged preference file must not become a database path, nor a signed-in state.
        if (FirebaseUtils::ValidKey(savedId) && (FirebaseController::signedIn || FirebaseUtils::SignedInAs(savedId))) {
            DataInterface::RefreshDataInterface(savedId);
            FirebaseController::signedIn = true;
            resuming = true;
        } else if (FirebaseUtils::ValidKey(savedId)) {
            // No session signs this player in any more (it has ended, or the profile lost it):
            // every record would be refused, so sign in again rather than wait for them.
            log.Warning("LoadScene: the saved player's session has ended; signing in again");
            prefs.DeleteKey(PlayerIdKey);
            FirebaseUtils::SignInAgain();
        } else if (!warnedAboutPlayerId) {
            warnedAboutPlayerId = true;
            log.Warning(
                "LoadScene: the saved \"playerId\" is not a player id (empty, not a text, or holding . # $ [ ] /); "
                "it is ignored. Sign in again");
        }
    }

    DataInterface* data = DataInterface::instance();
    // Go by the test, not the name: the gate moves on when isLoading() returns true. While it
    // returns false, or there is no data interface, the frame ends here and "Loading" is logged
    // again.
    if (!data || !data->isLoading()) {
        log.Info("Loading");
        return;
    }
    if (!FirebaseController::signedIn) return;
    if (!data->playerId) return;  // cannot happen once loading has finished; kept for safety
    if (!enterGameScene) {
        log.Error("LoadScene: nothing hands the player over to the game; the scene builder must set enterGameScene");
        return;
    }
    prefs.SetString(PlayerIdKey, *data->playerId);
    enterGameScene();
}

void LoadScene::NameInputBoxChanges(const std::string& inputStr) {
    if (!inputStr.empty()) inputEmail = inputStr;
}

void LoadScene::InputBoxChanged(const std::string& inputStr) {
    if (!inputStr.empty()) inputEmail = inputStr;
    MakeEnterUsable();
}

void LoadScene::PasswordInputBoxChanges(const std::string& inputStr) {
    if (!inputStr.empty()) password = inputStr;
    MakeEnterUsable();
}

void LoadScene::StartRequest(bool guest) {
    CancelResume();
    guestRequest = guest;
}

void LoadScene::CancelResume() {
    // Set even when no resume is under way, so that the gate does not begin one while the new
    // request is pending.
    resumeCancelled = true;
    if (!resuming) return;
    resuming = false;
    GetRuntime().GetLog().Info("LoadScene: the saved player is not resumed; another sign-in was asked for");
    // Its records would otherwise finish loading and take the player into the wrong village,
    // and its subscriptions would go on under the next account.
    FirebaseController::signedIn = false;
    if (DataInterface* data = DataInterface::instance()) data->StopListening();
}

void LoadScene::EnterGame() {
    // Has to come before SignIn: giving up a resume sets signedIn to false and stops the
    // subscriptions, which must not happen to the sign-in started below.
    StartRequest(false);
    GetRuntime().GetLog().Info(inputEmail);
    FirebaseController::instance().email = inputEmail;
    if (DataInterface* data = Data(GetRuntime().GetLog(), "EnterGame")) data->SignIn(inputEmail, password);
}

void LoadScene::CreateNewAccount() {
    StartRequest(false);
    if (DataInterface* data = Data(GetRuntime().GetLog(), "CreateNewAccount")) data->SignUp(inputEmail, password);
}

void LoadScene::SignInWithForm() {
    TakeTypedCredentials(signInTextBoxes);
    EnterGame();
}

void LoadScene::SignUpWithForm() {
    TakeTypedCredentials(signUpTextBoxes);
    CreateNewAccount();
}

// Replaces both fields outright, unlike the change handlers, which skip empty text; a missing or
// null box gives an empty string.
void LoadScene::TakeTypedCredentials(const std::vector<Engine::InputField*>& boxes) {
    inputEmail = boxes.size() > 0 && boxes[0] ? boxes[0]->GetText() : "";
    password = boxes.size() > 1 && boxes[1] ? boxes[1]->GetText() : "";
}

void LoadScene::GuestLogin() {
    StartRequest(true);
    const Cloud::Credentials guest = NewGuest();
    // Random e-mails may still be taken (the same seed, or plain bad luck): draw another.
    Engine::ComponentRef<LoadScene> self = this;
    // Supplies another pair when a sign-up fails. The count lives in the closure and starts at 3,
    // so at most four e-mails are tried in all. The scene is held through a ComponentRef because
    // it may be gone when the answer comes; then, as when the count has reached 0, nullopt offers
    // no further pair.
    Cloud::OtherCredentials other = [self, left = GuestSignUpRetries]() mutable -> std::optional<Cloud::Credentials> {
        LoadScene* scene = self.Get();
        if (!scene || left <= 0) return std::nullopt;
        --left;
        return scene->NewGuest();
    };
    if (DataInterface* data = Data(GetRuntime().GetLog(), "GuestLogin"))
        data->SignUp(guest.email, guest.password, other, GuestName());
}

Cloud::Credentials LoadScene::NewGuest() {
    Cloud::Credentials guest{"guest" + RandomString(10) + "@" + FirebaseUtils::Settings().guestEmailDomain,
                             RandomString(8)};
    // A retry overwrites the fields and the saved pair, so the sign-in that follows uses the
    // e-mail drawn last, not the first one.
    inputEmail = guest.email;
    password = guest.password;
    Engine::Prefs& prefs = GetRuntime().GetPrefs();
    prefs.SetString(GuestEmailKey, guest.email);
    prefs.Protected().Set(GuestPasswordKey, guest.password);
    return guest;
}

void LoadScene::LoginWithFb() {
    StartRequest(false);
    DataInterface::SignWithFb();
}

void LoadScene::LoadPlayerData() {
    DevicePrefsController* devicePrefs = DevicePrefsController::instance();
    // Without a saved login this returns before StartRequest, so a resume in progress goes on.
    // isAutoSignedIn makes a second call do nothing.
    if (!devicePrefs || !devicePrefs->IsAutoLoggedIn() || isAutoSignedIn) return;
    isAutoSignedIn = true;
    StartRequest(false);
    if (DataInterface* data = Data(GetRuntime().GetLog(), "LoadPlayerData"))
        data->SignIn(devicePrefs->GetEmail(), devicePrefs->GetPassword());
}

void LoadScene::ClearSignInTexts() {
    for (Engine::InputField* field : signInTextBoxes)
        if (field) field->SetTextWithoutNotify("");
}

void LoadScene::ClearSignUpTexts() {
    for (Engine::InputField* field : signUpTextBoxes)
        if (field) field->SetTextWithoutNotify("");
}

std::string LoadScene::RandomString(int length) {
    Engine::Random& random = Engine::Runtime::Current().GetRandom();
    std::string text;
    for (int i = 0; i < length; ++i) text += RandomAlphabet[random.Range(0, RandomAlphabetSize)];
    return text;
}

std::string LoadScene::GuestName() {
    // Ties the bounds below, which give 1000 to 9999, to NameDigits: changing the constant stops
    // the build until they are changed too.
    static_assert(GuestAccount::NameDigits == 4);
    // Never a leading zero, so that it reads as a number.
    const int32_t digits = Engine::Runtime::Current().GetRandom().Range(1000, 10000);
    return std::string(GuestAccount::NamePrefix) + std::to_string(digits);
}

void LoadScene::MakeEnterUsable() {
    if (btnEnter) btnEnter->interactable = true;
}
