/*
 * Loads the login scene as its builder makes it and plays it through its nodes: fields are typed
 * in, buttons are pressed, and the tips, preferences and active scene are read back. The fixture
 * registers the framework templates and the scene, and each test then calls LoadLogin itself, so
 * preferences that have to exist at launch are set before that call. Checks placed straight after
 * LoadLogin see the scene before a frame has run, while those after Settle see where the sign-in
 * work has led. Preferences, the game root and the sign-in state are shared with the scene and can
 * outlast one load of it.
 */
#include "LoginFixture.h"
#include "engine/App.h"
#include "engine/Prefs.h"
#include "engine/Text.h"
#include "framework/FrameworkTemplates.h"
#include "scenes/LoadSceneBuilder.h"

namespace LoginTest {
namespace {

struct LoadSceneBuilderTest : LoginFixture {
    void SetUp() override {
        LoginFixture::SetUp();
        Lumenkit::RegisterFrameworkTemplates(runtime);
        Scenes::RegisterLoadScene(runtime);
    }
    // Finds a field by the handler it calls, so a test can check the wiring without knowing the
    // node's path. It returns the first match, or null when no field found is bound to the
    // handler.
    Engine::InputField* FieldBoundTo(const std::string& handler) {
        for (auto* field : runtime.FindObjectsOfType<Engine::InputField>())
            if (field->onValueChanged.IsBoundTo(handler)) return field;
        return nullptr;
    }
    // The binding alone is not enough: a bound button that cannot be clicked at the moment counts
    // as absent.
    bool ButtonBoundTo(const std::string& operation) {
        for (auto* button : runtime.FindObjectsOfType<Engine::Button>())
            if (button->onClick.IsBoundTo(operation) && button->CanClick()) return true;
        return false;
    }
    // Counted because instance() returns a single root and would not reveal a second one.
    int GameRoots() { return static_cast<int>(runtime.FindObjectsOfType<GameRoot>(true).size()); }
    // A failed ASSERT here returns from the helper only; the test is marked as failed but goes on
    // with its next line.
    void Click(const std::string& path) {
        Engine::Node* node = runtime.FindByPath(path);
        ASSERT_TRUE(node) << path;
        ASSERT_TRUE(node->GetComponent<Engine::Button>()->Click()) << path;
    }
    // As the player types: the field changes, then its editing ends.
    void Type(const std::string& path, const std::string& text) {
        Engine::Node* node = runtime.FindByPath(path);
        ASSERT_TRUE(node) << path;
        auto* field = node->GetComponent<Engine::InputField>();
        field->SetTextAndNotify(text);
        field->EndEdit();
    }
    // The newest tip on screen.
    std::string LastTip() {
        // Tips are added as children, so the last child is the newest. A missing container, no
        // tips or a tip without text all give an empty string, which fails a comparison instead of
        // crashing.
        Engine::Node* tips = runtime.FindByPath("GameRoot/Canvas/TipsCtt");
        if (!tips || tips->ChildCount() == 0) return "";
        auto* text = tips->Child(tips->ChildCount() - 1)->GetComponentInChildren<Engine::Text>();
        return text ? text->text : "";
    }
};

TEST_F(LoadSceneBuilderTest, TheSignInFormIsUsableBeforeTheFirstFrameAndHidesThePassword) {
    LoadLogin();
    for (const char* operation : {"EnterGame", "GuestLogin", "LoginWithFb", "ShowSignUp"})
        EXPECT_TRUE(ButtonBoundTo(operation)) << operation;
    Engine::InputField* email = FieldBoundTo("InputBoxChanged");
    Engine::InputField* password = FieldBoundTo("PasswordInputBoxChanges");
    ASSERT_TRUE(email && password);
    // Checked both ways, so handlers bound to each other's fields would fail here.
    EXPECT_FALSE(email->IsPassword());
    EXPECT_TRUE(password->IsPassword());

    ASSERT_TRUE(runtime.FindByPath("LoginCanvas/SignIn/BtnNewAccount"));
    runtime.FindByPath("LoginCanvas/SignIn/BtnNewAccount")->GetComponent<Engine::Button>()->Click();
    EXPECT_TRUE(ButtonBoundTo("CreateNewAccount"));
    EXPECT_FALSE(ButtonBoundTo("EnterGame"));
    // Looked up again, because the sign-up form has a password field of its own that must hide its
    // text as well.
    Engine::InputField* signUpPassword = FieldBoundTo("PasswordInputBoxChanges");
    ASSERT_TRUE(signUpPassword);
    EXPECT_TRUE(signUpPassword->IsPassword());
}

TEST_F(LoadSceneBuilderTest, EachFormSendsWhatItsOwnFieldsShowAndNothingTypedOnTheOther) {
    // Only ann has an account. Kim's e-mail is free, so if it leaked into the sign-up form an
    // account would be made; ann's credentials are right, so if they leaked into the sign-in form
    // the sign-in would succeed.
    MakeAccount("ann@example.com");
    const std::string signIn = "LoginCanvas/SignIn/", signUp = "LoginCanvas/SignUp/";
    LoadLogin();
    Settle();

    // Typed on "Sign in", then "Create an account" pressed with its fields empty.
    Type(signIn + "InputEmail", "kim@example.com");
    Type(signIn + "InputPassword", TestSupport::password);
    Click(signIn + "BtnNewAccount");
    Click(signUp + "BtnCreate");
    Settle();
    EXPECT_EQ(LastTip(), "Invalid Email Or Password.");
    EXPECT_EQ(backend->SetsUnder("PlayerData/"), 0) << "an account was made for the e-mail of the other form";

    // Typed on "New account", then back on "Sign in" with its fields empty.
    Type(signUp + "SignUpEmail", "ann@example.com");
    Type(signUp + "SignUpPassword", TestSupport::password);
    Click(signUp + "BtnBack");
    Click(signIn + "BtnEnter");
    Settle();
    EXPECT_EQ(LastTip(), "Invalid Email Or Password.");
    // The expected tip has the same words as the one from the first part, so this state is what
    // shows that no sign-in took place.
    EXPECT_FALSE(FirebaseController::signedIn) << "signed in with the e-mail of the other form";

    // Return in the password field signs in with what the form shows.
    Type(signIn + "InputEmail", "ann@example.com");
    Type(signIn + "InputPassword", TestSupport::password);
    runtime.FindByPath(signIn + "InputPassword")->GetComponent<Engine::InputField>()->Submit();
    Settle();
    EXPECT_TRUE(FirebaseController::signedIn);
    EXPECT_EQ(runtime.ActiveSceneName(), "MainCity");
}

TEST_F(LoadSceneBuilderTest, TheVersionCheckClearsAnOlderVersionsPreferencesBeforeTheFirstLaunchCheck) {
    Prefs().SetString("Version", "0.0.1");
    // A stored 0 means the first launch is over. The tutorial can appear below only if the version
    // check clears this value before the first-launch check reads it.
    Prefs().SetInt("FIRSTTIMEOPENING", 0);
    Prefs().SetString("playerId", "from-an-older-version");
    LoadLogin();
    EXPECT_TRUE(runtime.FindByPath("LoginCanvas/Tutorial"));
    EXPECT_FALSE(Prefs().HasKey("playerId"));
    // The current version is stored after the clearing, so the next launch finds a match and keeps
    // its preferences.
    EXPECT_EQ(Prefs().GetString("Version"), runtime.GetApp().Version());
}

TEST_F(LoadSceneBuilderTest, TheGameRootIsMadeOnceAndSurvivesWithItsTipsContainer) {
    LoadLogin();
    GameRoot* root = GameRoot::instance();
    ASSERT_TRUE(root);
    EXPECT_TRUE(runtime.FindByPath("GameRoot/Canvas/TipsCtt"));
    DevicePrefsController* devicePrefs = DevicePrefsController::instance();
    ASSERT_TRUE(devicePrefs);

    // The second load has to find the existing root and controller; comparing pointers shows they
    // were kept and not replaced by equal ones.
    LoadLogin();
    Settle();
    EXPECT_EQ(GameRoot::instance(), root);
    EXPECT_EQ(GameRoots(), 1);
    EXPECT_EQ(DevicePrefsController::instance(), devicePrefs);
}

TEST_F(LoadSceneBuilderTest, TheLoadingLabelShowsWhileASignedInPlayersRecordsAreMissing) {
    LoadLogin();
    Settle();
    // The label starts hidden, so the lookup has to include inactive nodes.
    Engine::Node* label = runtime.FindByPath("LoginCanvas/Loading", true);
    ASSERT_TRUE(label);
    EXPECT_FALSE(label->ActiveSelf());
    EXPECT_EQ(label->GetComponent<Engine::Text>()->text, "Loading\u2026");

    // A signed-in account whose records the database does not hold (yet).
    std::string id;
    local->CreateAccount("ann@example.com", TestSupport::password,
                         [&](const Cloud::AuthResult& r) { id = r.user ? r.user->id : ""; });
    // The callback that fills `id` is delivered through the runtime's completions: the backend
    // finishes first, then the pending completions run, and only then can `id` be read.
    local->WaitForIdle();
    runtime.Completions().RunPending();
    ASSERT_FALSE(id.empty());
    Prefs().SetString("playerId", id);
    runtime.Step(0.02f);
    runtime.Step(0.02f);
    EXPECT_TRUE(label->ActiveSelf());
    // Waiting longer brings no records, so the label stays and the scene does not change.
    Settle();
    EXPECT_TRUE(label->ActiveSelf());
    EXPECT_EQ(runtime.ActiveSceneName(), "LoadScene");
}

TEST_F(LoadSceneBuilderTest, AGuestReachesTheGameAndTipsLandInTheGameRootsContainer) {
    LoadLogin();
    runtime.FindByPath("LoginCanvas/SignIn/BtnGuest")->GetComponent<Engine::Button>()->Click();
    Settle();
    EXPECT_EQ(runtime.ActiveSceneName(), "MainCity");
    EXPECT_TRUE(GameRoot::instance()->hasInitialized);
    Engine::Node* tips = runtime.FindByPath("GameRoot/Canvas/TipsCtt");
    ASSERT_TRUE(tips);
    ASSERT_GE(tips->ChildCount(), 1);
    // The first child is the oldest tip, so this also shows that no other tip came before the
    // welcome.
    EXPECT_EQ(tips->Child(0)->GetComponent<Engine::Text>()->text, "Welcome! You are playing as a guest.");
}

}  // namespace
}  // namespace LoginTest
