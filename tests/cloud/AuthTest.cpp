// FirebaseController's sign-in states and the account flows of FirebaseUtils.
#include "engine/Log.h"
#include "records/NewPlayerRecords.h"
#include "records/RecordJson.h"
#include "support/CloudFixture.h"

namespace {

using namespace TestSupport;
using Engine::LogLevel;

using AuthTest = CloudFixture;

// The texts are spelled out again here, so a change of wording in the game shows up as a failed
// test.
const char* const createdMessage = "Your account is ready. Welcome to Meal Village!";
const char* const invalidMessage = "Invalid Email Or Password.";

std::vector<LoggedEvent> Registrations(const RecordingBackend& backend) {
    return backend.EventsNamed("fb_mobile_complete_registration");
}

// A missing parameter is reported as a failure of its own, because the returned false alone would
// satisfy the tests that expect a registration rather than a login.
bool IsLogin(const LoggedEvent& event) {
    for (const auto& [name, value] : event.params)
        if (name == "is_login") return std::get<bool>(value);
    ADD_FAILURE() << "no is_login parameter";
    return false;
}

TEST_F(AuthTest, EachSignInStateLeavesItsMessage) {
    struct Case {
        SignInState state;
        // An empty value means that the text "earlier", set before each case, must survive the
        // state change.
        std::optional<std::string> message;  // none: the earlier one stays
        bool signedIn;
    };
    const std::vector<Case> cases = {
        {SignInState::WrongEorP, "Wrong email or password. Please try again.", false},
        {SignInState::UnverifiedEmail, "Please verify your email.", false},
        {SignInState::Success, std::nullopt, true},
        {SignInState::Invalid, invalidMessage, false},
        {SignInState::CreatedEmailSuccessfully, createdMessage, false},
        {SignInState::FacebookSuccess, std::nullopt, false},
    };
    FirebaseController& controller = StartController();
    for (const Case& c : cases) {
        const std::string name(SignInStateName(c.state));
        // These are static and outlast a case: without the reset, the true left by Success would
        // still be there when Invalid is checked next.
        FirebaseController::signedIn = false;
        FirebaseController::ErrorMessage = "earlier";
        logs.Clear();
        controller.SetSignInState(c.state, "p1");
        EXPECT_EQ(FirebaseController::ErrorMessage, c.message.value_or("earlier")) << name;
        EXPECT_EQ(FirebaseController::signedIn, c.signedIn) << name;
        EXPECT_EQ(controller.signInState, c.state);
        EXPECT_TRUE(Logged(LogLevel::Info, "sign in state " + name)) << name;
    }
    EXPECT_EQ(CurrentPlayer(), "p1") << "Success makes the player current";
}

// The first call to instance() creates the controller and what it depends on; the calls after it
// must return the same object with its fields intact.
TEST_F(AuthTest, InstanceIsOneObjectThatKeepsItsEmail) {
    FirebaseController::instance().email = "kept@example.com";
    EXPECT_EQ(&FirebaseController::instance(), &FirebaseController::instance());
    EXPECT_EQ(FirebaseController::instance().email, "kept@example.com");
    EXPECT_TRUE(DataInterface::instance()) << "instance() starts the data interface";
    EXPECT_TRUE(FirebaseUtils::isFirebaseInitialized);

    // The login scene loaded again brings another one: the first stays.
    Engine::Node* again = runtime.CreateNode("LoginSceneController");
    // The newcomer ends up disabled and the first controller keeps its role, so an email or a
    // sign-in state held there is not lost when the scene loads again.
    FirebaseController* second = again->AddComponent<FirebaseController>();
    Settle();
    EXPECT_EQ(&FirebaseController::instance(), &FirebaseController::instance());
    EXPECT_NE(&FirebaseController::instance(), second);
    EXPECT_FALSE(second->Enabled());
}

// The email works as a mark: a new controller starts with an empty one, so finding the old address
// would mean that the destroyed object was handed out. The last check shows that the replacement
// is kept, not made anew on each call.
TEST_F(AuthTest, ADestroyedControllerIsNeverHandedOut) {
    FirebaseController& first = StartController();
    first.email = "gone@example.com";
    runtime.Destroy(first.GetNode());
    Settle();
    FirebaseController& next = FirebaseController::instance();
    EXPECT_TRUE(next.Enabled());
    EXPECT_FALSE(next.GetNode()->IsDestroyed());
    EXPECT_EQ(next.email, "") << "the destroyed controller came back";
    EXPECT_EQ(&FirebaseController::instance(), &next);
}

// Three stages, each with more in the cache: nothing, the player's own record, then the quest
// record as well. The set counts add up over the stages, so PlayerData/me goes from 1 to 2 while
// PlayerQuestData/me reaches only 1.
TEST_F(AuthTest, UpdateFirebaseDataSavesWhatIsCached) {
    FirebaseController& controller = StartController();
    controller.UpdateFirebaseData();
    EXPECT_TRUE(backend->sets.empty()) << "no own record: nothing is written";

    Data().playerId = "me";
    // The dictionary key must equal playerId, as this is the player's own record and not a
    // friend's.
    Data().playerDataDict["me"] = std::make_shared<PlayerData>(GetInitializedPlayerData("me", "me@example.com"));
    controller.UpdateFirebaseData();
    EXPECT_EQ(backend->SetsTo("PlayerData/me"), 1);
    EXPECT_EQ(backend->SetsUnder("PlayerQuestData/"), 0) << "no quest record: only PlayerData";

    Data().playerQuestData = std::make_shared<PlayerQuestData>(GetInitializedQuestData());
    controller.UpdateFirebaseData();
    EXPECT_EQ(backend->SetsTo("PlayerData/me"), 2);
    EXPECT_EQ(backend->SetsTo("PlayerQuestData/me"), 1);
}

TEST_F(AuthTest, SignUpWritesTheInitialRecordsAndAsksToVerifyWithoutSigningIn) {
    FirebaseController& controller = StartController();
    Data().SignUp("new@example.com", password);
    // The controller has the address as soon as SignUp returns, before the outcome arrives in
    // Settle.
    EXPECT_EQ(controller.email, "new@example.com");
    Settle();

    EXPECT_EQ(FirebaseController::ErrorMessage, createdMessage);
    EXPECT_FALSE(FirebaseController::signedIn);
    // A sign-up makes the new player current although signedIn stays false, so the two can't be
    // used in place of each other.
    ASSERT_TRUE(CurrentPlayer());
    const std::string id = *CurrentPlayer();
    const std::shared_ptr<PlayerData> stored = StoredPlayer(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->playerName, "new@example.com");
    EXPECT_EQ(stored->coin, 2000);
    EXPECT_EQ(stored->energy, 30);
    ASSERT_TRUE(stored->areas);
    ASSERT_EQ(stored->areas->size(), 1u);
    EXPECT_EQ(stored->areas->front().buildings->size(), 6u);
    // An absent list, not an empty one. Signing in is what adds the house as a friend, as the
    // sign-in test below shows.
    EXPECT_FALSE(stored->friends) << "no friend search after a sign-up";
    EXPECT_TRUE(Stored("PlayerQuestData/" + id));
    EXPECT_EQ(backend->SetsTo("PlayerQuestData/" + id), 1);
    ASSERT_EQ(Registrations(*backend).size(), 1u);
    EXPECT_FALSE(IsLogin(Registrations(*backend)[0]));
    // isLoading() is true once the records are there, not while they are awaited; the tests below
    // read it the same way.
    EXPECT_TRUE(Data().isLoading()) << "the records arrived through the subscriptions";
}

// A refused sign-in must leave no trace but the message: no current player, no write, and no
// password in any log line. The odd password makes a chance match in the log unlikely.
TEST_F(AuthTest, AWrongPasswordLeavesInvalidAndNoPlayer) {
    MakeAccount("ann@example.com");
    StartController();
    Data().SignIn("ann@example.com", "wrong-password-77");
    Settle();
    EXPECT_EQ(FirebaseController::ErrorMessage, invalidMessage);
    EXPECT_FALSE(FirebaseController::signedIn);
    EXPECT_FALSE(CurrentPlayer());
    EXPECT_TRUE(backend->sets.empty());
    for (const Engine::LogLine& line : logs.Lines())
        EXPECT_EQ(line.text.find("wrong-password-77"), std::string::npos) << "a password reached the log";
}

// Both calls are made before any outcome is handled. There is one message slot, so the success
// text of the sign-up must give way to the refusal that follows it.
TEST_F(AuthTest, TwoOutcomesBeforeAFrameLeaveOnlyTheSecondMessage) {
    MakeAccount("ann@example.com");
    StartController();
    Data().SignUp("new@example.com", password);
    Data().SignIn("ann@example.com", "wrong-password");
    Settle();
    EXPECT_EQ(FirebaseController::ErrorMessage, invalidMessage);
}

TEST_F(AuthTest, SignInMakesThePlayerCurrentSavesTheTokenAndAddsTheHouseOnce) {
    const std::string ann = MakeAccount("ann@example.com");
    SignInAs("ann@example.com");
    EXPECT_TRUE(FirebaseController::signedIn);
    EXPECT_FALSE(FirebaseController::ErrorMessage);
    EXPECT_EQ(CurrentPlayer(), ann);
    EXPECT_EQ(FirebaseUtils::user->id, ann);
    EXPECT_EQ(backend->SetsTo("PlayerDeviceToken/" + ann), 1);
    EXPECT_TRUE(Data().isLoading());
    ASSERT_EQ(Registrations(*backend).size(), 1u);
    EXPECT_TRUE(IsLogin(Registrations(*backend)[0]));

    // Counts the house in the stored record, not in the cached one, so it sees what was written. A
    // record without a friends list counts as 0.
    auto houseFriends = [&] {
        const std::shared_ptr<PlayerData> stored = StoredPlayer(ann);
        int count = 0;
        for (const Friend& f : stored->friends.value_or(std::vector<Friend>{})) count += f.playerName == houseEmail;
        return count;
    };
    EXPECT_EQ(houseFriends(), 1);
    // The baseline for the second sign-in: the device token is saved again, 1 to 2, but the player
    // record must not be written, because the house is already in it.
    const int writes = backend->SetsTo("PlayerData/" + ann);

    FirebaseUtils::SignOut();
    Data().SignIn("ann@example.com", password);
    Settle();
    EXPECT_EQ(houseFriends(), 1);
    EXPECT_EQ(backend->SetsTo("PlayerData/" + ann), writes) << "the house was already a friend";
    EXPECT_EQ(backend->SetsTo("PlayerDeviceToken/" + ann), 2);
}

TEST_F(AuthTest, ACancelledSocialLoginChangesNothing) {
    kit->SetIdentity("cancel");
    StartController();
    // Counted after the controller has started, so that writes made by the start itself are not
    // blamed on the cancelled login.
    const size_t setsBefore = backend->sets.size();
    DataInterface::SignWithFb();
    // Checked before Settle, while the login is still open. The cancelled path must set the scale
    // back to 1, or game time would stay stopped.
    EXPECT_EQ(runtime.GetTime().timeScale, 0) << "game time stops under the kit's screens";
    Settle();
    EXPECT_EQ(runtime.GetTime().timeScale, 1);
    EXPECT_EQ(backend->sets.size(), setsBefore);
    EXPECT_FALSE(FirebaseController::ErrorMessage);
    EXPECT_FALSE(FirebaseController::signedIn);
    EXPECT_FALSE(CurrentPlayer());
    EXPECT_FALSE(Logged(LogLevel::Info, "fb accesstoken"));
}

// Whether the player already has a stored record decides between the two paths. The first sign-in
// logs "snap value False" and writes the initial records; the second logs "snap value True" and
// must write neither them nor another registration event.
TEST_F(AuthTest, ASocialSignInMakesRecordsOnlyTheFirstTime) {
    kit->SetIdentity("fay@example.com");
    FirebaseController& controller = StartController();
    DataInterface::SignWithFb();
    Settle();
    EXPECT_TRUE(FirebaseController::signedIn);
    ASSERT_TRUE(CurrentPlayer());
    const std::string id = *CurrentPlayer();
    EXPECT_EQ(controller.email, "fay@example.com");
    EXPECT_EQ(backend->SetsTo("PlayerQuestData/" + id), 1);
    EXPECT_EQ(StoredPlayer(id)->playerName, "fay@example.com");
    EXPECT_TRUE(Logged(LogLevel::Info, "snap value False"));
    EXPECT_TRUE(Logged(LogLevel::Info, "fb accesstoken"));
    EXPECT_EQ(backend->SetsTo("PlayerDeviceToken/" + id), 1);
    ASSERT_EQ(Registrations(*backend).size(), 1u);
    EXPECT_FALSE(IsLogin(Registrations(*backend)[0]));
    EXPECT_TRUE(Data().isLoading());
    // The real token is taken from the kit and searched for in every line: the log may say that
    // there is a token, but not what it is.
    const std::string token = kit->CurrentAccessToken()->tokenString;
    for (const Engine::LogLine& line : logs.Lines())
        EXPECT_EQ(line.text.find(token), std::string::npos) << "the access token reached the log";

    FirebaseUtils::SignOut();
    // Set to false by hand, so the check after the second login proves that this login set it.
    FirebaseController::signedIn = false;
    logs.Clear();
    DataInterface::SignWithFb();
    Settle();
    EXPECT_TRUE(FirebaseController::signedIn);
    EXPECT_TRUE(Logged(LogLevel::Info, "snap value True"));
    EXPECT_EQ(backend->SetsTo("PlayerQuestData/" + id), 1) << "a second sign-in wrote initial records";
    EXPECT_EQ(backend->SetsTo("PlayerData/" + id), 1);
    EXPECT_EQ(Registrations(*backend).size(), 1u);
}

// The kit still reports a login from the first round, so being logged in is no proof that the
// latest attempt succeeded. Going by that state would sign the earlier user in again after a
// cancel.
TEST_F(AuthTest, ACancelledSocialLoginAfterAnEarlierOneDoesNotReuseItsToken) {
    kit->SetIdentity("fay@example.com");
    StartController();
    DataInterface::SignWithFb();
    Settle();
    ASSERT_TRUE(FirebaseController::signedIn);
    ASSERT_TRUE(kit->IsLoggedIn()) << "the kit keeps the earlier token";

    FirebaseUtils::SignOut();
    FirebaseController::signedIn = false;
    kit->SetIdentity("cancel");
    logs.Clear();
    const size_t setsBefore = backend->sets.size();
    DataInterface::SignWithFb();
    Settle();
    EXPECT_FALSE(FirebaseController::signedIn);
    EXPECT_FALSE(local->CurrentUser());
    EXPECT_EQ(backend->sets.size(), setsBefore);
    EXPECT_FALSE(Logged(LogLevel::Info, "fb accesstoken"));
    // No state at all may be set, not even Invalid: a cancel is not a failed sign-in.
    EXPECT_FALSE(logs.ContainsPart(LogLevel::Info, "sign in state"));
}

// With no identity set, the login ends like a cancelled one, without a write or a sign-in, but a
// warning names the option that was missing.
TEST_F(AuthTest, ASocialLoginWithoutAnIdentitySaysHowToSetOne) {
    StartController();
    DataInterface::SignWithFb();
    Settle();
    EXPECT_FALSE(FirebaseController::signedIn);
    EXPECT_TRUE(backend->sets.empty());
    EXPECT_TRUE(logs.ContainsPart(LogLevel::Warning, "--social-identity EMAIL"));
}

TEST_F(AuthTest, RecordsRefusedWhileNobodyWasSignedInArriveOnceTheAccountSignsIn) {
    const std::string ann = MakeAccount("ann@example.com");
    StartController();
    // The player is known here but the backend has no signed-in user, so the reads are refused.
    // Signing in as the same player must ask for them again, though the player id has not changed.
    DataInterface::RefreshDataInterface(ann);  // a saved player resumed without a session
    Settle();
    ASSERT_FALSE(Data().isLoading());
    Data().SignIn("ann@example.com", password);
    Settle();
    EXPECT_TRUE(FirebaseController::signedIn);
    EXPECT_TRUE(Data().isLoading()) << "the refused subscriptions were not made again";
}

// The first sign-in is overtaken before its records can be loaded. The second half guards against
// a refusal from that moment being remembered, which would keep ann from loading when she signs in
// alone.
TEST_F(AuthTest, TwoQuickSignInsLoadTheSecondAndLeaveTheFirstFreeToSignInLater) {
    const std::string ann = MakeAccount("ann@example.com");
    const std::string bo = MakeAccount("bo@example.com");
    StartController();
    Data().SignIn("ann@example.com", password);
    Data().SignIn("bo@example.com", password);
    Settle();
    EXPECT_EQ(CurrentPlayer(), bo);
    EXPECT_TRUE(Data().isLoading());

    Data().SignIn("ann@example.com", password);
    Settle();
    EXPECT_EQ(CurrentPlayer(), ann);
    EXPECT_TRUE(Data().isLoading()) << "ann's records stay refused for the run";
    EXPECT_TRUE(Stored("PlayerDeviceToken/" + ann));
}

TEST_F(AuthTest, ASocialLoginPressedBeforeTheKitHasStartedGoesAheadOnceItHas) {
    kit->SetIdentity("fay@example.com");
    // StartController is not used here because it returns with the kit already initialised, as the
    // last test checks, and the early press could not be tried.
    FirebaseController::instance();  // starts the kit; it reports back on a later frame
    // Without this precondition the test could pass without ever trying an early press.
    ASSERT_FALSE(kit->IsInitialized());
    DataInterface::SignWithFb();
    Settle();
    EXPECT_TRUE(FirebaseController::signedIn);
    ASSERT_TRUE(CurrentPlayer());
    EXPECT_EQ(StoredPlayer(*CurrentPlayer())->playerName, "fay@example.com");
}

// The start counts as one activation, and a pause with its resume adds one more, which makes 2.
// The silent second InitializeFirebase must not start the kit again.
TEST_F(AuthTest, TheKitIsInitialisedOnceAndReportsActivations) {
    StartController();
    EXPECT_TRUE(kit->IsInitialized());
    EXPECT_EQ(kit->ActivationCount(), 1);
    logs.Clear();
    FirebaseUtils::InitializeFirebase();
    EXPECT_TRUE(logs.Lines().empty()) << "a second InitializeFirebase logged";
    runtime.NotifyPause(true);
    runtime.NotifyPause(false);
    EXPECT_EQ(kit->ActivationCount(), 2);
}

}  // namespace
