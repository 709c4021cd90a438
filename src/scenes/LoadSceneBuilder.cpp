#include "scenes/LoadSceneBuilder.h"

#include <string>

#include "cloud/FirebaseController.h"
#include "cloud/FirebaseUtils.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "login/DebugController.h"
#include "login/LoadScene.h"
#include "login/LoadingIndicator.h"
#include "login/SessionNotice.h"
#include "login/Tutorial.h"
#include "login/VersionCheck.h"
#include "presentation/GameSounds.h"
#include "scenes/ClosableWindow.h"
#include "scenes/GameRootWindows.h"
#include "scenes/SoundBanks.h"
#include "scenes/UiKit.h"
#include "village/DevicePrefsController.h"
#include "village/GameRoot.h"
#include "village/ResSvc.h"

namespace Scenes {

namespace {

using Engine::Color;
using Engine::Node;
using Engine::Vec2;

constexpr Color Shade{0, 0, 0, 0.6f};
constexpr Color FieldColor{1, 1, 1, 1};
constexpr Color Green{0.3f, 0.7f, 0.35f, 1};
constexpr Color Orange{0.95f, 0.6f, 0.15f, 1};
constexpr Color Blue{0.26f, 0.4f, 0.7f, 1};
constexpr Color Grey{0.55f, 0.55f, 0.6f, 1};
constexpr Color Red{0.85f, 0.25f, 0.2f, 1};

// A one-line input with a placeholder; `handler` is bound to its changes and its end of editing.
Engine::InputField& Field(Node& parent, std::string name, float y, const std::string& placeholder,
                          Engine::InputContentType type, const std::string& operation,
                          std::function<void(const std::string&)> handler) {
    // No text of its own: the field draws what is typed (masked for a password).
    Node& node = UiPanel(parent, std::move(name), {0, y}, {760, 110}, FieldColor);
    UiText(node, "Placeholder", {0, 0}, {700, 100}, placeholder, 36, Muted).GetComponent<Engine::Text>()->alignment =
        Engine::TextAlignment::MiddleLeft;
    auto* field = node.AddComponent<Engine::InputField>();
    field->contentType = type;
    field->characterLimit = 254;
    field->onValueChanged.AddListener(operation, handler);
    field->onEndEdit.AddListener(operation, std::move(handler));
    return *field;
}

// Made once per run: every later load of the login scene finds the one that survived.
void BuildGameRoot(Engine::Runtime& runtime) {
    if (GameRoot::instance()) return;
    Node& node = *runtime.CreateNode("GameRoot");
    node.AddComponent<ResSvc>();
    GameRoot& gameRoot = *node.AddComponent<GameRoot>();
    BuildGameRootWindows(node, gameRoot);
}

// Made once per run, like the game root, and kept: the keys work in the village too.
void BuildDebugKeys(Engine::Runtime& runtime) {
    if (DebugController::instance()) return;
    Node& node = *runtime.CreateNode("DebugController");
    node.DontDestroyOnLoad();
    auto* keys = node.AddComponent<DebugController>();
    keys->keysEnabled = FirebaseUtils::Settings().DebugKeysEnabled();
    // Keypad 7 and 8 hide the village window and the floating changes, for clean pictures.
    keys->toggleObjects.resize(9);
    if (Node* village = runtime.FindByPath("GameRoot/Canvas/MainCity", true)) keys->toggleObjects[7] = village->Ref();
    if (Node* floats = runtime.FindByPath("GameRoot/Canvas/CounterFloats", true))
        keys->toggleObjects[8] = floats->Ref();
}

void BuildSignIn(Node& canvas, LoadScene& scene, Node& signUp) {
    Node& form = UiPanel(canvas, "SignIn", {0, -180}, {880, 1040}, Cream);
    UiText(form, "Heading", {0, 440}, {800, 90}, "Sign in", 52, Ink);
    LoadScene* self = &scene;
    Engine::InputField& email = Field(form, "InputEmail", 300, "E-mail", Engine::InputContentType::EmailAddress,
                                      "InputBoxChanged", [self](const std::string& s) { self->InputBoxChanged(s); });
    Engine::InputField& pass =
        Field(form, "InputPassword", 160, "Password", Engine::InputContentType::Password, "PasswordInputBoxChanges",
              [self](const std::string& s) { self->PasswordInputBoxChanges(s); });
    scene.signInTextBoxes = {&email, &pass};
    // Return in the e-mail goes on to the password; Return in the password signs in.
    Engine::InputField* passField = &pass;
    email.onSubmit.AddListener("FocusPassword", [passField](const std::string&) { passField->ActivateInputField(); });
    pass.onSubmit.AddListener("EnterGame", [self](const std::string&) { self->SignInWithForm(); });
    scene.btnEnter = &UiButton(form, "BtnEnter", {0, 20}, {760, 120}, Green, "Sign in", "EnterGame",
                               [self] { self->SignInWithForm(); });
    UiButton(form, "BtnGuest", {0, -130}, {760, 120}, Orange, "Play as a guest", "GuestLogin",
             [self] { self->GuestLogin(); });
    UiButton(form, "BtnFacebook", {0, -280}, {760, 120}, Blue, "Log in with Facebook", "LoginWithFb",
             [self] { self->LoginWithFb(); });
    Node* formNode = &form;
    Node* signUpNode = &signUp;
    Engine::Button& toSignUp = UiButton(form, "BtnNewAccount", {0, -430}, {760, 110}, Grey, "Create an account",
                                        "ShowSignUp", [formNode, signUpNode] {
                                            formNode->SetActive(false);
                                            signUpNode->SetActive(true);
                                        });
    toSignUp.onClick.AddListener("ClearSignInTexts", [self] { self->ClearSignInTexts(); });
    // Shown from the start (the scene shows it again on its first frame), so that a player
    // or a script can use it before any frame has run.
    scene.signIn = &form;
}

Node& BuildSignUp(Node& canvas, LoadScene& scene) {
    Node& form = UiPanel(canvas, "SignUp", {0, -180}, {880, 1040}, Cream);
    UiText(form, "Heading", {0, 440}, {800, 90}, "New account", 52, Ink);
    UiText(form, "Hint", {0, 370}, {800, 60}, "Choose your e-mail and a password", 30, Muted);
    LoadScene* self = &scene;
    Engine::InputField& email =
        Field(form, "SignUpEmail", 240, "E-mail", Engine::InputContentType::EmailAddress, "NameInputBoxChanges",
              [self](const std::string& s) { self->NameInputBoxChanges(s); });
    Engine::InputField& pass =
        Field(form, "SignUpPassword", 100, "Password", Engine::InputContentType::Password, "PasswordInputBoxChanges",
              [self](const std::string& s) { self->PasswordInputBoxChanges(s); });
    scene.signUpTextBoxes = {&email, &pass};
    Engine::InputField* passField = &pass;
    email.onSubmit.AddListener("FocusPassword", [passField](const std::string&) { passField->ActivateInputField(); });
    pass.onSubmit.AddListener("CreateNewAccount", [self](const std::string&) { self->SignUpWithForm(); });
    UiButton(form, "BtnCreate", {0, -60}, {760, 120}, Green, "Create account", "CreateNewAccount",
             [self] { self->SignUpWithForm(); });
    Node* formNode = &form;
    Engine::Button& back =
        UiButton(form, "BtnBack", {0, -210}, {760, 110}, Grey, "Back to sign in", "ShowSignIn", [formNode, self] {
            formNode->SetActive(false);
            if (self->signIn) self->signIn->SetActive(true);
        });
    back.onClick.AddListener("ClearSignUpTexts", [self] { self->ClearSignUpTexts(); });
    form.SetActive(false);
    return form;
}

// A card over a dimmed backdrop: nothing of the form below shows beside the slides. A press
// outside the card, or Escape, closes it as the close button does.
Node& BuildTutorial(Node& canvas, Engine::Runtime& runtime) {
    Node& screen = UiWindow(canvas, "Tutorial");
    Node& card = UiPanel(screen, "Card", {0, 0}, {960, 1840}, Cream);
    Node& picture = UiNode(card, "Picture", {0, 140}, {765, 1360});
    auto* image = picture.AddComponent<Engine::Image>();
    auto* tap = picture.AddComponent<Engine::Button>();
    // The screen opens on the first slide; the show itself loads every slide on its first frame.
    const std::vector<Engine::SpritePtr> pictures = runtime.LoadAllSprites(Tutorial::ImagesFolder);
    if (!pictures.empty()) image->sprite = pictures.front();
    Node& description = UiText(card, "Description", {0, -660}, {860, 200}, Tutorial::SlideTexts().front(), 34, Ink);
    // Bound to Close and NextImage by the show itself on its first frame.
    Engine::Button& close = UiButton(card, "BtnClose", {420, 860}, {100, 100}, Red, "X", "Close", {});
    Engine::Button& next =
        UiButton(card, "BtnNext", {250, -840}, {340, 100}, Green, Tutorial::NextText, "NextImage", {});
    Node& page = UiText(card, "Page", {-300, -840}, {240, 80}, "", 34, Ink);
    auto* tutorial = screen.AddComponent<Tutorial>();
    tutorial->TutorialImageButton = tap;
    tutorial->CloseButton = &close;
    tutorial->NextButton = &next;
    tutorial->NextLabel = next.GetNode()->GetComponentInChildren<Engine::Text>();
    tutorial->PageLabel = page.GetComponent<Engine::Text>();
    tutorial->CurrentImageHolder = image;
    tutorial->Description = description.GetComponent<Engine::Text>();
    screen.GetComponent<ClosableWindow>()->close = [tutorial] { tutorial->Close(); };
    screen.SetActive(false);
    return screen;
}

Node& BuildUpdatePanel(Node& canvas, VersionCheck& check) {
    Node& panel = UiPanel(canvas, "UpdateApp", {0, 0}, {CanvasWidth, CanvasHeight}, Shade);
    Node& board = UiPanel(panel, "Board", {0, 0}, {860, 560}, Cream);
    UiText(board, "Message", {0, 120}, {780, 200}, "A new version of Meal Village is available.", 40, Ink);
    VersionCheck* self = &check;
    UiButton(board, "BtnUpdate", {0, -150}, {600, 130}, Green, "Update", "UpdateApplink",
             [self] { self->UpdateApplink(); });
    panel.SetActive(false);
    return panel;
}

}  // namespace

void BuildLoadScene(Engine::Runtime& runtime) {
    runtime.Build([&] {
        // Wake order matters: the controller starts the cloud layer, the version check then
        // clears the preferences of an older version, and only then do their readers wake.
        runtime.CreateNode("FirebaseController")->AddComponent<FirebaseController>();
        auto* versionCheck = runtime.CreateNode("VersionCheck")->AddComponent<VersionCheck>();
        if (!DevicePrefsController::instance()) {
            Node& prefsNode = *runtime.CreateNode("DevicePrefsController");
            prefsNode.AddComponent<DevicePrefsController>();
            prefsNode.AddComponent<SessionNotice>();
            prefsNode.DontDestroyOnLoad();
        }
        BuildGameRoot(runtime);
        BuildDebugKeys(runtime);
        BuildMusic(runtime);

        auto* scene = runtime.CreateNode("LoadScene")->AddComponent<LoadScene>();
        scene->enterGameScene = &GameRoot::EnterGameFromLogin;

        Node& canvas = *runtime.CreateNode("LoginCanvas");
        canvas.AddRect().Stretch();
        // Drawn first, under the game root's canvas, whose tips must show over the form.
        canvas.SetAsFirstSibling();
        auto* sky = canvas.AddComponent<Engine::Image>();
        sky->sprite = runtime.LoadSprite("UI/sky");
        sky->raycastTarget = false;
        UiIcon(canvas, "Title", {0, 700}, {800, 400}, "UI/title");

        Node& signUp = BuildSignUp(canvas, *scene);
        BuildSignIn(canvas, *scene, signUp);

        Node& loading = UiText(canvas, "Loading", {0, -780}, {800, 100}, "Loading\u2026", 48, Ink);
        loading.SetActive(false);
        canvas.AddComponent<LoadingIndicator>()->label = &loading;

        scene->TutorialScreen = &BuildTutorial(canvas, runtime);
        versionCheck->updateApp = &BuildUpdatePanel(canvas, *versionCheck);
        GameSounds::AddClickSounds(canvas);
    });
}

void RegisterLoadScene(Engine::Runtime& runtime) { runtime.RegisterScene(LoadSceneName, BuildLoadScene); }

}  // namespace Scenes
