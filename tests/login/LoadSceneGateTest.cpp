/*
 * Checks what the login scene decides frame by frame: whether to show the tutorial, show a waiting
 * message, resume a saved player, or hand over to MainCity. The tests call the scene's handlers
 * directly and use a single Step where the order of frames matters, or Settle where only the
 * outcome counts. A handover needs both a signed-in state and the player's cached records; either
 * one alone leaves LoadScene active. Preferences, the backend's session and the static
 * FirebaseController::signedIn outlive a scene, so tests that play several launches reset them in
 * between.
 */
#include <functional>
#include <regex>

#include "LoginFixture.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Random.h"

namespace LoginTest {
namespace {

using Engine::LogLevel;

struct LoadSceneGateTest : LoginFixture {};

TEST_F(LoadSceneGateTest, FirstLaunchShowsTheTutorialAndLogsItsEventOnceAndTheNextLaunchDoesNeither) {
    LoadLogin();
    EXPECT_TRUE(Logged(LogLevel::Info, "First Time Opening"));
    EXPECT_TRUE(tutorial->ActiveSelf());
    // The fallback is the opposite of the expected value, here and in the two checks of
    // FBEVENTSET, so a key that was never stored fails the check.
    EXPECT_EQ(Prefs().GetInt("FIRSTTIMEOPENING", 1), 0);
    EXPECT_EQ(Prefs().GetInt("FBEVENTSET", 0), 1);

    Settle();
    EXPECT_EQ(TutorialEvents(), 1);
    // FBEVENTSET is 1 while the tutorial event waits to be logged and falls to 0 once it is, which
    // keeps the second launch from logging it again.
    EXPECT_EQ(Prefs().GetInt("FBEVENTSET", 1), 0);

    // Without this the line from the first launch would still be found below.
    logs.Clear();
    LoadLogin();
    Settle();
    EXPECT_FALSE(Logged(LogLevel::Info, "First Time Opening"));
    EXPECT_FALSE(tutorial->ActiveSelf());
    EXPECT_EQ(TutorialEvents(), 1);
}

TEST_F(LoadSceneGateTest, AfterSignOutClearsThePreferencesTheLoginSceneCountsAsAFirstLaunchAgain) {
    LoadLogin();
    Settle();
    Prefs().SetString("playerId", "someone");
    Prefs().DeleteAll();  // what the sign-out does

    LoadLogin();
    Settle();
    EXPECT_TRUE(tutorial->ActiveSelf());
    // The count runs over both launches: one event from the first and one more after the
    // preferences were cleared.
    EXPECT_EQ(TutorialEvents(), 2);
}

TEST_F(LoadSceneGateTest, AMessageIsShownAsATipAndEndsThatFramesGateBeforeTheSavedPlayerIsResumed) {
    const std::string id = MakeAccount("ann@example.com");
    BackendSignedInAs("ann@example.com");
    LoadLogin();
    // Set after the load, together with the message, so that the next frame finds both waiting and
    // has to choose between them.
    Prefs().SetString("playerId", id);
    FirebaseController::ErrorMessage = "Invalid Email Or Password.";

    runtime.Step(0.02f);
    // The message is taken as it is shown; if it stayed, the next frame would stop at it again and
    // the player would never be resumed.
    EXPECT_FALSE(FirebaseController::ErrorMessage);
    ASSERT_EQ(Tips().size(), 1u);
    EXPECT_EQ(Tips().front(), "Invalid Email Or Password.");
    EXPECT_FALSE(CurrentPlayer());
    EXPECT_FALSE(FirebaseController::signedIn);

    runtime.Step(0.02f);
    EXPECT_EQ(CurrentPlayer(), id);
    EXPECT_TRUE(FirebaseController::signedIn);
}

TEST_F(LoadSceneGateTest, ASavedPlayerIsResumedWithoutASignInAndHandedOverOnceEverythingIsCached) {
    const std::string id = MakeAccount("ann@example.com");
    BackendSignedInAs("ann@example.com");
    LoadLogin();
    Prefs().SetString("playerId", id);

    // One frame is enough to count as signed in, but the records are not all there yet, so the
    // scene has to stay.
    runtime.Step(0.02f);
    EXPECT_TRUE(FirebaseController::signedIn);
    EXPECT_TRUE(Logged(LogLevel::Info, "Loading"));
    EXPECT_EQ(runtime.ActiveSceneName(), "LoadScene");
    EXPECT_FALSE(GameRoot::instance()->hasInitialized);

    Settle();
    EXPECT_EQ(runtime.ActiveSceneName(), "MainCity");
    EXPECT_TRUE(GameRoot::instance()->hasInitialized);
    EXPECT_EQ(Prefs().GetString("playerId"), id);
    // A resume does not pass through the sign-in by e-mail and password, so that path's log line
    // must be absent.
    EXPECT_FALSE(Logged(LogLevel::Info, "sign in success"));
}

TEST_F(LoadSceneGateTest, ASavedPlayerIdThatIsNoPlayerIdIsIgnoredWithOneWarningAndTheFormStaysInCharge) {
    struct Case {
        const char* name;
        std::function<void(Engine::Prefs&)> save;
    };
    // Each value fails differently: a number is stored where a text is expected, a slash would
    // address a child of another record, and a dot is not allowed in a Realtime Database key.
    const Case cases[] = {
        {"empty", [](Engine::Prefs& p) { p.SetString("playerId", ""); }},
        {"not a text", [](Engine::Prefs& p) { p.SetInt("playerId", 42); }},
        {"a path", [](Engine::Prefs& p) { p.SetString("playerId", "someone/friends"); }},
        {"a key the database refuses", [](Engine::Prefs& p) { p.SetString("playerId", "some.one"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadLogin();
        Settle();
        // Cleared after the scene has settled, so the count below covers only the three frames
        // that see the bad value.
        logs.Clear();
        c.save(Prefs());
        // Three frames, because the gate looks at the preference repeatedly and must still warn
        // once per value, not once per frame.
        for (int frame = 0; frame < 3; ++frame) runtime.Step(0.02f);
        EXPECT_FALSE(FirebaseController::signedIn);
        EXPECT_FALSE(CurrentPlayer());
        int warnings = 0;
        for (const Engine::LogLine& line : logs.Lines())
            if (line.level == LogLevel::Warning && line.text.find("\"playerId\"") != std::string::npos) ++warnings;
        EXPECT_EQ(warnings, 1);
        EXPECT_FALSE(logs.ContainsPart(LogLevel::Error, "SetListener"));
        // Removed so that the next case loads its scene without the bad value.
        Prefs().DeleteKey("playerId");
    }
}

// While the saved player is still loading (or before the gate has even resumed it), the
// player signs in otherwise: that account reaches the game, and nothing of the resume is
// left to switch back to or to be refused for the new account.
struct AnotherSignInDuringAResume : LoginFixture, testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(AnotherSignInDuringAResume, TakesOverCleanly) {
    const auto [afterTheFirstFrame, asGuest] = GetParam();
    const std::string ann = MakeAccount("ann@example.com");
    const std::string bo = MakeAccount("bo@example.com");
    BackendSignedInAs("ann@example.com");
    Prefs().SetString("playerId", ann);
    LoadLogin();
    if (afterTheFirstFrame) {
        runtime.Step(0.02f);
        ASSERT_EQ(CurrentPlayer(), ann);
        // Despite its name, isLoading() turns true when the records are cached, as
        // CachedRecordsWithoutASignInDoNotHandOver shows. False here means the resume has begun
        // and is still waiting for them.
        ASSERT_FALSE(Data().isLoading());
    }
    if (asGuest) {
        scene->GuestLogin();
    } else {
        scene->InputBoxChanged("bo@example.com");
        scene->PasswordInputBoxChanges(TestSupport::password);
        scene->EnterGame();
    }
    // Checked before Settle, as the new sign-in later sets the same flag again and would hide a
    // state left over from the resume.
    EXPECT_FALSE(FirebaseController::signedIn) << "the resume's signed-in state stayed";
    Settle();
    EXPECT_EQ(runtime.ActiveSceneName(), "MainCity");
    ASSERT_TRUE(CurrentPlayer());
    // A guest's id is not known in advance, so it can only be told apart from ann's; with the form
    // it has to be bo's exactly.
    EXPECT_NE(*CurrentPlayer(), ann);
    if (!asGuest) { EXPECT_EQ(CurrentPlayer(), bo); }
    EXPECT_EQ(Prefs().GetString("playerId"), *CurrentPlayer());
    EXPECT_FALSE(logs.ContainsPart(LogLevel::Error, "permission denied"));
}

// Two flags give four runs. The name generator turns (true, false) into WhileLoadingWithTheForm,
// for example; test names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(WhenAndHow, AnotherSignInDuringAResume, testing::Combine(testing::Bool(), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                             return std::string(std::get<0>(info.param) ? "WhileLoading" : "BeforeTheFirstFrame") +
                                    (std::get<1>(info.param) ? "AsAGuest" : "WithTheForm");
                         });

TEST_F(LoadSceneGateTest, CachedRecordsWithoutASignInDoNotHandOver) {
    const std::string id = MakeAccount("ann@example.com");
    BackendSignedInAs("ann@example.com");
    LoadLogin();
    // Fetches the records without setting signedIn, so that only one of the two conditions for the
    // handover is met.
    DataInterface::RefreshDataInterface(id);
    Settle();
    ASSERT_TRUE(Data().isLoading());
    EXPECT_EQ(runtime.ActiveSceneName(), "LoadScene");
    // The id is not saved either, so the next launch would have nobody to resume.
    EXPECT_FALSE(Prefs().HasKey("playerId"));
}

TEST_F(LoadSceneGateTest, ASignUpSuccessSignsInWithTheSameCredentialsOnTheSameFrameAndReachesTheGame) {
    LoadLogin();
    Settle();
    // The sign-up e-mail has its own handler, while the password handler is the one the sign-in
    // form uses too.
    scene->NameInputBoxChanges("new@example.com");
    scene->PasswordInputBoxChanges("secret-pass");
    scene->CreateNewAccount();
    Settle();

    EXPECT_TRUE(Logged(LogLevel::Info, "sign in state CreatedEmailSuccessfully"));
    ASSERT_FALSE(Tips().empty());
    EXPECT_EQ(Tips().front(), "Your account is ready. Welcome to Meal Village!");
    EXPECT_EQ(FirebaseController::instance().email, "new@example.com");
    EXPECT_TRUE(Logged(LogLevel::Info, "sign in success"));
    EXPECT_EQ(runtime.ActiveSceneName(), "MainCity");
    EXPECT_EQ(Prefs().GetString("playerId"), *CurrentPlayer());
}

TEST_F(LoadSceneGateTest, AWrongPasswordLeavesTheTipAndStaysOnTheLoginScene) {
    MakeAccount("ann@example.com");
    LoadLogin();
    scene->InputBoxChanged("ann@example.com");
    scene->PasswordInputBoxChanges("not-the-password");
    scene->EnterGame();
    Settle();

    // Exactly one tip: the failed attempt is reported once and not repeated on later frames.
    ASSERT_EQ(Tips().size(), 1u);
    EXPECT_EQ(Tips().front(), "Invalid Email Or Password.");
    EXPECT_EQ(runtime.ActiveSceneName(), "LoadScene");
    EXPECT_FALSE(FirebaseController::signedIn);
}

TEST_F(LoadSceneGateTest, AGuestAccountHasTheGeneratedShapeAndKeepsItsPasswordInTheProtectedStoreOnly) {
    LoadLogin();
    scene->GuestLogin();

    // The e-mail is "guest", ten capitals or digits, and the domain from the settings; the
    // password is eight characters from the same set.
    const std::regex emailShape(std::string("guest[A-Z0-9]{10}@") + guestDomain);
    EXPECT_TRUE(std::regex_match(scene->inputEmail, emailShape)) << scene->inputEmail;
    EXPECT_TRUE(std::regex_match(scene->password, std::regex("[A-Z0-9]{8}"))) << scene->password;
    EXPECT_EQ(Prefs().GetString("guest_email"), scene->inputEmail);
    // The e-mail may sit in the plain preferences, but the password must not; it is found in the
    // protected store alone.
    EXPECT_FALSE(Prefs().HasKey("guest_password"));
    EXPECT_EQ(Prefs().Protected().Get("guest_password"), scene->password);

    // Copied now, because the scene that owns the string does not survive the handover.
    const std::string email = scene->inputEmail;
    Settle();  // the scene is gone after this
    EXPECT_EQ(runtime.ActiveSceneName(), "MainCity");
    std::shared_ptr<PlayerData> stored = StoredPlayer(Prefs().GetString("playerId"));
    ASSERT_TRUE(stored);
    // Named like a person, not like the generated e-mail, which stays the account's.
    EXPECT_TRUE(std::regex_match(stored->playerName.value_or(""), std::regex("Guest [1-9][0-9]{3}")))
        << stored->playerName.value_or("");
    ASSERT_TRUE(local->CurrentUser());
    EXPECT_EQ(local->CurrentUser()->email, email);
    EXPECT_EQ(FirebaseController::instance().email, email);
}

TEST_F(LoadSceneGateTest, AGuestIsToldOfItsGameNeverOfAnEmailOrAPassword) {
    struct Case {
        const char* name;
        const char* domain;  // "": every generated e-mail is refused
        const char* tip;
        const char* scene;
    };
    const Case cases[] = {
        {"welcomed", guestDomain, "Welcome! You are playing as a guest.", "MainCity"},
        {"refused", "", "A guest game could not be started. Please try again.", "LoadScene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.guestEmailDomain = c.domain;
        // Installed again so that the changed domain is in use before the scene loads.
        FirebaseUtils::Install(*backend, *kit, settings);
        LoadLogin();
        Tips().clear();
        scene->GuestLogin();
        Settle();
        ASSERT_EQ(Tips().size(), 1u);
        EXPECT_EQ(Tips().front(), c.tip);
        EXPECT_EQ(runtime.ActiveSceneName(), c.scene);
        // Ends the first guest's game completely. Otherwise the second case would start with a
        // signed-in state and a saved id and could reach MainCity without making a guest.
        FirebaseUtils::SignOut();
        FirebaseController::signedIn = false;
        Prefs().DeleteAll();
    }
}

TEST_F(LoadSceneGateTest, AResumeWithoutASessionSignsTheKeptGuestInAgainAndReachesTheGame) {
    const std::string id = MakeAccount("guestABC@guests.test");  // no session: the profile lost it
    // The saved id alone cannot be resumed without a session. The e-mail from the preferences and
    // the password from the protected store sign the same account in again, so the id stays what
    // it was.
    Prefs().SetString("playerId", id);
    Prefs().SetString("guest_email", "guestABC@guests.test");
    Prefs().Protected().Set("guest_password", TestSupport::password);
    LoadLogin();
    Settle();
    EXPECT_EQ(runtime.ActiveSceneName(), "MainCity");
    EXPECT_EQ(CurrentPlayer(), id);
    EXPECT_EQ(Prefs().GetString("playerId"), id);
}

TEST_F(LoadSceneGateTest, AResumeWithoutASessionShowsTheFormWithATipAndASignInByHandReachesTheGame) {
    const std::string id = MakeAccount("ann@example.com");
    // No guest credentials are kept this time, so there is nothing to sign in with again and the
    // player has to do it.
    Prefs().SetString("playerId", id);
    LoadLogin();
    Settle();
    EXPECT_EQ(runtime.ActiveSceneName(), "LoadScene");
    EXPECT_FALSE(FirebaseController::signedIn);
    // The id is dropped along with the ended session, so later frames do not try the same resume
    // again.
    EXPECT_FALSE(Prefs().HasKey("playerId"));
    ASSERT_EQ(Tips().size(), 1u);
    EXPECT_EQ(Tips().front(), "Your session has ended. Please sign in again.");

    scene->InputBoxChanged("ann@example.com");
    scene->PasswordInputBoxChanges(TestSupport::password);
    scene->EnterGame();
    Settle();
    EXPECT_EQ(runtime.ActiveSceneName(), "MainCity");
    EXPECT_EQ(Prefs().GetString("playerId"), id);
}

TEST_F(LoadSceneGateTest, AnAccountWhoseSessionEndsInTheGameIsToldAndItsSaveWaitsForItsSignIn) {
    MakeAccount("ann@example.com");
    LoadLogin();
    scene->InputBoxChanged("ann@example.com");
    scene->PasswordInputBoxChanges(TestSupport::password);
    scene->EnterGame();
    Settle();
    ASSERT_EQ(runtime.ActiveSceneName(), "MainCity");
    Tips().clear();

    // 40 days are 3,456,000 seconds, long enough here for the session to have ended.
    runtime.GetClock().Advance(40 * 24 * 3600);  // the game was suspended for weeks
    std::shared_ptr<PlayerData> record = FirebaseController::instance().playerData();
    record->coin = 1234;
    FirebaseController::instance().UpdateFirebaseData();
    Settle();
    // The whole list is compared, so a second tip, about the failed save for instance, would fail
    // too.
    EXPECT_EQ(std::vector<std::string>(Tips().begin(), Tips().end()),
              std::vector<std::string>{"Your session has ended. Please sign in again."});

    // Signs in from inside the game, without going back to the login scene. Nothing is saved again
    // afterwards, so the 1234 read below can only come from the save made while the session was
    // over.
    Data().SignIn("ann@example.com", TestSupport::password);
    Settle();
    EXPECT_EQ(StoredPlayer(*CurrentPlayer())->coin, 1234);
}

TEST_F(LoadSceneGateTest, ASecondGuestDrawingAnEmailThatIsTakenDrawsAnotherAndReachesTheGame) {
    LoadLogin();
    // Seeded after the load and right before the guest is made, in both launches, so that both
    // start drawing from the same point.
    runtime.GetRandom().Seed(7);
    scene->GuestLogin();
    const std::string first = scene->inputEmail;
    Settle();
    ASSERT_EQ(runtime.ActiveSceneName(), "MainCity");
    FirebaseUtils::SignOut();
    FirebaseController::signedIn = false;
    // Forgets the first guest on this device only; its account stays in the backend, which is what
    // makes its e-mail taken.
    Prefs().DeleteAll();

    LoadLogin();
    runtime.GetRandom().Seed(7);  // the same seed draws the same e-mail again
    scene->GuestLogin();
    // The first draw is still the taken e-mail at this point; the refusal and the new draw happen
    // during Settle.
    EXPECT_EQ(scene->inputEmail, first);
    Settle();
    EXPECT_EQ(runtime.ActiveSceneName(), "MainCity");
    ASSERT_TRUE(CurrentPlayer());
    ASSERT_TRUE(local->CurrentUser());
    const std::string second = local->CurrentUser()->email;
    EXPECT_NE(second, first);
    // The kept credentials have to follow the second draw, or a later resume would try the first
    // guest's e-mail.
    EXPECT_EQ(Prefs().GetString("guest_email"), second);
    EXPECT_EQ(Prefs().Protected().Get("guest_password").value_or("").size(), 8u);
}

TEST_F(LoadSceneGateTest, SavedCredentialsSignInOnceAndOnlyWhenBothArePresent) {
    MakeAccount("ann@example.com");
    LoadLogin();
    // An e-mail without a password is not enough to start a sign-in.
    Prefs().SetString("e", "ann@example.com");
    scene->LoadPlayerData();
    EXPECT_FALSE(scene->isAutoSignedIn);

    // Stores both halves, so the same call now goes ahead and marks the scene as signed in
    // automatically.
    DevicePrefsController::instance()->SetAutoLogin("ann@example.com", TestSupport::password);
    scene->LoadPlayerData();
    EXPECT_TRUE(scene->isAutoSignedIn);
    Settle();
    EXPECT_TRUE(FirebaseController::signedIn);
}

}  // namespace
}  // namespace LoginTest
