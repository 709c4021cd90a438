/*
 * Drives the local backend the way the game does: requests return at once, the work is done in the
 * background, and completions wait in the runtime's queue until the frame thread runs it. The
 * fixture holds a runtime with a fixed clock and one backend, and Settle lets both come to rest
 * before a test looks at results. Tests that need a second run of the game open a new backend on
 * the same profile folder. Between them they cover the order of notifications, access rules,
 * session lifetime, shutdown, operator reads, push tokens and events.
 */
#include "cloud/LocalBackend.h"

#include <fstream>
#include <source_location>
#include <thread>

#include <gtest/gtest.h>

#include "cloud/SessionKeeper.h"
#include "core/BackendCore.h"
#include "engine/Clock.h"
#include "engine/CompletionQueue.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Runtime.h"
#include "support/Settle.h"
#include "support/TestFolder.h"

namespace {

using namespace Cloud;
using TestSupport::FreshTestFolder;

// The backend is given the runtime's clock, completion queue and log, so runtime is declared first
// and destroyed last.
struct LocalBackendTest : testing::Test {
    Engine::Runtime runtime;
    Engine::LogCapture logs{runtime.GetLog()};
    std::unique_ptr<LocalBackend> backend;

    void SetUp() override {
        // Sessions expire by this clock, so a fixed start makes their age depend on nothing but
        // the tests' own Advance calls.
        runtime.GetClock().SetFixed(1700000000);
        backend = Make({});
    }

    // Opens a backend on the given folder. A failed open is recorded as a test failure and returns
    // null, so a test that goes on would then crash on its first use of the backend.
    std::unique_ptr<LocalBackend> Make(std::filesystem::path profile) {
        LocalBackendOptions options;
        options.profileFolder = std::move(profile);
        options.clock = &runtime.GetClock();
        options.fastPasswordHashing = true;
        // Gives every new backend one value outside the players' records. Version can be read
        // without signing in, and several tests use it for that.
        options.seedJson = R"({"database":{"Version":"0.1.0"}})";
        std::string error;
        auto made = LocalBackend::Open(std::move(options), runtime.Completions(), runtime.GetLog(), error);
        EXPECT_TRUE(made) << error;
        return made;
    }

    // Ends this run's backend; what it still handed to the frame thread is dropped.
    void Restart(const std::filesystem::path& profile) {
        // The old backend must be gone before the new one opens the same folder. A plain
        // assignment from Make would build the new one first, and two backends would share the
        // files for a moment.
        backend.reset();
        runtime.Completions().RunPending();
        backend = Make(profile);
    }

    // The default argument is evaluated at the call, so it is the test's own line that is passed
    // on.
    void Settle(std::source_location where = std::source_location::current()) {
        TestSupport::Settle(runtime, *backend, {}, where);
    }

    // Creates the account and leaves it signed in. It settles, so requests a test made earlier are
    // completed here too. On failure it returns an empty user, and the test goes on with an empty
    // id.
    BackendUser SignUp(const std::string& email) {
        std::optional<AuthResult> result;
        backend->CreateAccount(email, "secret123", [&](const AuthResult& r) { result = r; });
        Settle();
        EXPECT_TRUE(result && result->Ok()) << (result ? result->error : "no completion");
        return result && result->user ? *result->user : BackendUser{};
    }
};

// The request is finished in the background first, and the completion must still not have run.
// That lets game code touch its own state in a completion without locking.
TEST_F(LocalBackendTest, CompletionsRunOnlyWhenTheFrameThreadRunsTheQueue) {
    const std::thread::id frameThread = std::this_thread::get_id();
    std::optional<ValueResult> result;
    std::thread::id ranOn;
    backend->GetOnce("Version", [&](const ValueResult& r) {
        result = r;
        ranOn = std::this_thread::get_id();
    });
    // Waits for the backend alone. Settle would run the queue as well and hide the difference this
    // test looks for.
    backend->WaitForIdle();
    EXPECT_FALSE(result);  // waiting in the queue
    runtime.Completions().RunPending();
    ASSERT_TRUE(result);
    EXPECT_EQ(ranOn, frameThread);
    // Values arrive as JSON text, so a string keeps its quotes.
    EXPECT_EQ(result->json, R"("0.1.0")");
}

// Subscribing reports the present state first, here that nothing is stored. The player's own write
// then reaches the subscription before its completion runs, so code in the completion can rely on
// listeners having seen the new value.
TEST_F(LocalBackendTest, SignUpSignsInAndOwnWritesAreNotifiedBeforeTheirCompletion) {
    const BackendUser user = SignUp("ann@example.com");
    ASSERT_EQ(backend->CurrentUser()->id, user.id);
    EXPECT_EQ(backend->CurrentUser()->email, "ann@example.com");

    std::vector<std::string> order;
    const std::string path = "PlayerData/" + user.id;
    backend->Subscribe(path, [&](const ValueResult& r) {
        ASSERT_TRUE(r.Ok()) << r.error;
        order.push_back(r.json ? "value " + *r.json : "absent");
    });
    // The empty friends list is not stored, which is why the notification holds just the coin.
    backend->Set(path, R"({"coin":5,"friends":[]})", [&](const BackendStatus& s) {
        EXPECT_TRUE(s.Ok()) << s.error;
        order.push_back("written");
    });
    Settle();
    EXPECT_EQ(order, (std::vector<std::string>{"absent", R"(value {"coin":5})", "written"}));
}

TEST_F(LocalBackendTest, RequestsAfterSignOutAreAnonymousAndRefused) {
    const BackendUser user = SignUp("ann@example.com");
    // Takes effect for CurrentUser at once, without a frame in between.
    backend->SignOut();
    EXPECT_FALSE(backend->CurrentUser());
    std::optional<BackendStatus> status;
    // This is the path the account could write a moment ago, so the refusal comes from the missing
    // user and not from the path.
    backend->Set("PlayerData/" + user.id, R"({"coin":1})", [&](const BackendStatus& s) { status = s; });
    Settle();
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->Ok());
}

// Signing up leaves the user signed in, so the sign-out is needed: without it CurrentUser would
// still be set after the failed attempt.
TEST_F(LocalBackendTest, WrongPasswordFailsAndLeavesNoUser) {
    SignUp("ann@example.com");
    backend->SignOut();
    std::optional<AuthResult> result;
    backend->SignIn("ann@example.com", "wrong-one", [&](const AuthResult& r) { result = r; });
    Settle();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->Ok());
    EXPECT_FALSE(backend->CurrentUser());
}

TEST_F(LocalBackendTest, RefusedSubscriptionReportsOnceAndUnsubscribedOnesFallSilent) {
    std::vector<ValueResult> refused;
    // Made before anyone has signed in, so it is refused. The later sign-up must not revive it or
    // report it a second time.
    backend->Subscribe("PlayerData/someone", [&](const ValueResult& r) { refused.push_back(r); });
    const BackendUser user = SignUp("ann@example.com");
    int heard = 0;
    // The single call expected by the first check is the initial report that nothing is stored
    // yet.
    const auto id = backend->Subscribe("PlayerData/" + user.id, [&](const ValueResult&) { ++heard; });
    Settle();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_FALSE(refused[0].Ok());
    EXPECT_EQ(heard, 1);
    backend->Set("PlayerData/" + user.id, R"({"coin":1})");
    backend->Unsubscribe(id);  // before the frame ran the notification: it is dropped
    Settle();
    EXPECT_EQ(heard, 1);
}

TEST_F(LocalBackendTest, FriendSearchFindsKeysByName) {
    const BackendUser house = SignUp("house@example.com");
    // Queued as house; the next SignUp settles, so the record is stored before the search.
    backend->Set("PlayerData/" + house.id, R"({"playerName":"house@example.com"})");
    SignUp("ann@example.com");
    std::optional<KeysResult> keys;
    // Asked as ann about another player's record. The search gives her the key, although reading
    // such a record directly is refused to her.
    backend->QueryChildKeysEqual("PlayerData", "playerName", "house@example.com",
                                 [&](const KeysResult& r) { keys = r; });
    Settle();
    ASSERT_TRUE(keys && keys->Ok()) << (keys ? keys->error : "");
    EXPECT_EQ(keys->keys, std::vector<std::string>{house.id});
}

TEST_F(LocalBackendTest, SocialSignInWithADevelopmentToken) {
    // Stands in for the token a social login would hand to the game, so the sign-in runs without
    // the real service.
    const std::string token = backend->IssueDevelopmentAccessToken("facebook", "fb-1", "fb@example.com", "Fay");
    std::optional<AuthResult> result;
    backend->SignInWithAccessToken("facebook", token, [&](const AuthResult& r) { result = r; });
    Settle();
    ASSERT_TRUE(result && result->Ok()) << (result ? result->error : "");
    EXPECT_EQ(backend->CurrentUser()->displayName, "Fay");
}

TEST_F(LocalBackendTest, TheVillageAndPhotosStayInTheProfileAcrossRuns) {
    const auto profile = FreshTestFolder("profile");
    backend = Make(profile);
    const BackendUser user = SignUp("ann@example.com");
    backend->Set("PlayerData/" + user.id, R"({"coin":42})");

    const auto photo = profile / "photo.jpg";
    std::ofstream(photo) << "JPEG";
    std::optional<AddressResult> uploaded;
    // The second argument is the name to store under: the user's id followed by a time in seconds.
    backend->Upload("file://" + photo.string(), user.id + "1700000000.jpg",
                    [&](const AddressResult& r) { uploaded = r; });
    Settle();
    ASSERT_TRUE(uploaded && uploaded->Ok()) << (uploaded ? uploaded->error : "");
    // The address carries its own access token, so a photo can be fetched by whoever is given the
    // address.
    EXPECT_NE(uploaded->downloadAddress.find("token="), std::string::npos);

    Restart(profile);
    std::optional<AuthResult> again;
    backend->SignIn("ann@example.com", "secret123", [&](const AuthResult& r) { again = r; });
    std::optional<ValueResult> value;
    // Asked without waiting for the sign-in to finish: requests run in the order they were made.
    backend->GetOnce("PlayerData/" + user.id, [&](const ValueResult& r) { value = r; });
    Settle();
    ASSERT_TRUE(again && again->Ok());
    ASSERT_TRUE(value && value->Ok()) << (value ? value->error : "");
    EXPECT_EQ(value->json, R"({"coin":42})");
}

// Three runs on one folder: the second must be signed in without a password, and the third must
// not be, because the second signed out.
TEST_F(LocalBackendTest, TheSessionContinuesInTheNextRunUntilSignOut) {
    const auto profile = FreshTestFolder("session");
    backend = Make(profile);
    const BackendUser user = SignUp("bo@example.com");
    backend->Set("PlayerData/" + user.id, R"({"coin":7})");
    Settle();

    // A new run reads its own record without signing in again.
    Restart(profile);
    // Nobody signs in during this run, so a successful read proves that the session was taken from
    // the profile.
    std::optional<ValueResult> value;
    backend->GetOnce("PlayerData/" + user.id, [&](const ValueResult& r) { value = r; });
    Settle();
    ASSERT_TRUE(value && value->Ok()) << (value ? value->error : "");
    EXPECT_EQ(value->json, R"({"coin":7})");
    ASSERT_TRUE(backend->CurrentUser());
    EXPECT_EQ(backend->CurrentUser()->id, user.id);

    // After a sign-out the next run starts anonymous.
    backend->SignOut();
    Settle();
    Restart(profile);
    // Cleared so that the check below cannot pass on the result from the run before.
    value.reset();
    backend->GetOnce("PlayerData/" + user.id, [&](const ValueResult& r) { value = r; });
    Settle();
    ASSERT_TRUE(value);
    EXPECT_FALSE(value->Ok());
    EXPECT_FALSE(backend->CurrentUser());
}

// CurrentUser is checked straight after the restart, with no Settle, so the answer has to be
// worked out while the backend opens.
TEST_F(LocalBackendTest, TheNextRunKnowsAtOnceWhetherTheKeptSessionStillServes) {
    struct Case {
        const char* name;
        // The cases enclose the limit: a session 29 days old, 2505600 seconds, still serves, and
        // one 31 days old, 2678400 seconds, does not.
        int64_t later;  // seconds between the runs
        bool continued;
    };
    const Case cases[] = {
        {"the next day", 24 * 3600, true},
        {"within the refresh period", 29 * 24 * 3600, true},
        {"past the refresh period", 31 * 24 * 3600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the Advance of the round before, so every round signs up at the same moment.
        runtime.GetClock().SetFixed(1700000000);
        // Each case has its own folder, so a session kept by one cannot answer for the next.
        const auto profile = FreshTestFolder(c.name);
        backend = Make(profile);
        const BackendUser user = SignUp("bo@example.com");
        runtime.GetClock().Advance(c.later);
        Restart(profile);
        // Before any frame has run: the game decides on this whether to resume the player.
        ASSERT_EQ(backend->CurrentUser().has_value(), c.continued);
        if (c.continued) { EXPECT_EQ(backend->CurrentUser()->id, user.id); }
    }
}

// A request is bound to whoever was signed in when it was made, not to whoever is when it runs.
// Otherwise one player's pending write could be carried out under another's rights.
TEST_F(LocalBackendTest, ARequestRunsOnlyForTheAccountItWasMadeFor) {
    const BackendUser ann = SignUp("ann@example.com");
    backend->SignOut();
    const BackendUser bo = SignUp("bo@example.com");
    backend->SignOut();
    // The completion may be left empty when the outcome is checked in another way, here through
    // CurrentUser.
    backend->SignIn("ann@example.com", "secret123", {});
    Settle();
    ASSERT_EQ(backend->CurrentUser()->id, ann.id);

    // Made for ann, but bo's sign-in runs first: as bo it would be bo writing his own record.
    backend->SignIn("bo@example.com", "secret123", {});
    std::optional<BackendStatus> status;
    backend->Set("PlayerData/" + bo.id, R"({"coin":99})", [&](const BackendStatus& s) { status = s; });
    Settle();
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->Ok());
    EXPECT_EQ(backend->CurrentUser()->id, bo.id);
    std::string error;
    // Read with the operator's rights, so null means that nothing was stored and not that the
    // reading was refused.
    EXPECT_EQ(backend->ReadAsOperator("PlayerData/" + bo.id, error), "null");

    // Made while nobody was signed in: it runs anonymously.
    backend->SignOut();
    backend->SignIn("bo@example.com", "secret123", {});
    std::optional<ValueResult> version;
    // The sign-in has been asked for but has not completed, so this still counts as made by
    // nobody. Version is open to everyone, so it succeeds.
    backend->GetOnce("Version", [&](const ValueResult& r) { version = r; });
    Settle();
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->Ok()) << version->error;
}

// Compare the two-hour case at the end, where the session is renewed without the game noticing.
// After 40 days renewal is no longer possible, so the write fails and CurrentUser must be cleared,
// because that is where the game looks.
TEST_F(LocalBackendTest, ASessionThatCanNoLongerBeRenewedEndsAndTheRunKnows) {
    const BackendUser user = SignUp("ann@example.com");
    runtime.GetClock().Advance(40 * 24 * 3600);  // a run suspended for weeks
    std::optional<BackendStatus> status;
    backend->Set("PlayerData/" + user.id, R"({"coin":1})", [&](const BackendStatus& s) { status = s; });
    Settle();
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->Ok());
    EXPECT_FALSE(backend->CurrentUser()) << "the game cannot tell that its player's session is gone";
}

TEST_F(LocalBackendTest, ADamagedSessionIsReportedInTheGameLogAndTheNextRunStartsAnonymous) {
    const auto profile = FreshTestFolder("session");
    backend = Make(profile);
    SignUp("bo@example.com");
    // The backend is closed before its session file is overwritten, so it cannot write the file
    // again over the damage.
    backend.reset();
    runtime.Completions().RunPending();
    std::ofstream(profile / SessionKeeper::FolderName / Engine::ProtectedStore::FileName,
                  std::ios::binary | std::ios::trunc)
        << "not a sealed store";
    // Drops what the first run logged, so the warning found below belongs to the second one.
    logs.Clear();
    backend = Make(profile);
    Settle();
    EXPECT_TRUE(logs.ContainsPart(Engine::LogLevel::Warning, "cannot be read")) << "the warning was lost";
    EXPECT_FALSE(backend->CurrentUser());
}

// Closing the game must not lose a write already asked for, but its completion must not run
// either, since what it refers to may be gone by then.
TEST_F(LocalBackendTest, PendingRequestsRunBeforeShutdownButTheirCompletionsAreDropped) {
    const auto profile = FreshTestFolder("profile");
    backend = Make(profile);
    const BackendUser user = SignUp("ann@example.com");
    bool called = false;
    backend->Set("PlayerData/" + user.id, R"({"coin":7})", [&](const BackendStatus&) { called = true; });
    // Destroyed with the write still pending and no Settle before it. Running the queue afterwards
    // shows that the completion was dropped and not merely late.
    backend.reset();
    runtime.Completions().RunPending();
    EXPECT_FALSE(called);
    backend = Make(profile);
    backend->SignIn("ann@example.com", "secret123", {});
    std::optional<ValueResult> value;
    backend->GetOnce("PlayerData/" + user.id, [&](const ValueResult& r) { value = r; });
    Settle();
    ASSERT_TRUE(value);
    // The value comes from the profile in a new run, which proves that the pending write reached
    // the disk.
    EXPECT_EQ(value->json, R"({"coin":7})");
}

// An operator read returns its result directly, with no completion, and is not bound by the
// players' rules. It still takes its turn behind requests made earlier.
TEST_F(LocalBackendTest, OperatorReadSeesEveryRequestMadeBeforeItAndAnyPlayersRecord) {
    const BackendUser bo = SignUp("bo@example.com");
    backend->Set("PlayerData/" + bo.id, R"({"coin":3})");
    Settle();
    const BackendUser ann = SignUp("ann@example.com");
    // Not settled: the read is queued behind the write.
    backend->Set("PlayerData/" + ann.id, R"({ "coin" : 5, "playerName" : "ann" })");

    struct Case {
        std::string path;
        std::string json;
    };
    // Ann's record was written with spaces around its colons and comes back without them. A path
    // where nothing is stored gives the text null with no error, so absence is not a failure.
    const Case cases[] = {
        {"PlayerData/" + ann.id, R"({"coin":5,"playerName":"ann"})"},
        {"PlayerData/" + bo.id, R"({"coin":3})"},
        {"Version", R"("0.1.0")"},
        {"PlayerData/nobody", "null"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(backend->ReadAsOperator(c.path, error), c.json) << c.path;
        EXPECT_EQ(error, "") << c.path;
    }

    // The players' rules are unchanged: ann still cannot read bo's record.
    std::optional<ValueResult> asAnn;
    backend->GetOnce("PlayerData/" + bo.id, [&](const ValueResult& r) { asAnn = r; });
    Settle();
    ASSERT_TRUE(asAnn);
    EXPECT_FALSE(asAnn->Ok());
}

// The paths are empty, with an empty step between two slashes, and with a dot in a key. Each gives
// no value at all, unlike a valid path with nothing stored, and the message names the path.
TEST_F(LocalBackendTest, OperatorReadOfABadPathSaysWhy) {
    for (const char* path : {"", "PlayerData//x", "Player.Data"}) {
        std::string error;
        EXPECT_FALSE(backend->ReadAsOperator(path, error)) << path;
        EXPECT_TRUE(error.starts_with(std::string("cannot read ") + path + ": ")) << error;
    }
}

TEST_F(LocalBackendTest, PushTokensWaitForASignInAndBelongToTheAccount) {
    std::vector<TokenResult> tokens;
    // Registered while nobody is signed in: the call-back is kept and not answered with an error.
    backend->RegisterInstallation([&](const TokenResult& r) { tokens.push_back(r); });
    backend->LogEvent("spin_event", 1.0, {{"email", std::string("a@b.c")}, {"is_login", true}});
    Settle();
    EXPECT_TRUE(tokens.empty()) << "nobody is signed in yet";
    SignUp("ann@example.com");
    // SignUp settles, so the token has arrived without a second registration.
    ASSERT_EQ(tokens.size(), 1u);
    ASSERT_TRUE(tokens[0].Ok()) << tokens[0].error;
    EXPECT_FALSE(tokens[0].token.empty());
    backend->RegisterInstallation([&](const TokenResult& r) { tokens.push_back(r); });
    Settle();
    ASSERT_EQ(tokens.size(), 2u);
    // Registering again for the same account and installation returns the token already issued.
    EXPECT_EQ(tokens[1].token, tokens[0].token);
    // Another account on this installation gets its own token, never ann's.
    backend->SignOut();
    SignUp("bob@example.com");
    // No new registration was made after the change of account: the one in place reports the new
    // token. It comes once, although two call-backs have been registered.
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_NE(tokens[2].token, tokens[0].token);
}

// An event logged before sign-in is held back and later stored under the account that signs in.
// Parameters with broken text must not make an event fail or leave invalid JSON behind.
TEST_F(LocalBackendTest, EventsSentBeforeASignInAreDeliveredWithIt) {
    const auto profile = FreshTestFolder("events");
    backend = Make(profile);
    backend->LogEvent("fb_mobile_tutorial_completion", 1.0, {{"fb_success", int64_t{1}}});
    Settle();
    const BackendUser user = SignUp("ann@example.com");
    // The byte cd begins a two-byte UTF-8 character, but an @ follows, so the text is malformed.
    // It is stored with the replacement character, the bytes ef bf bd, in that place.
    backend->LogEvent("spin_event", 1.0, {{"email", std::string("ann\xcd@example.com")}});  // typed, broken
    Settle();
    Core::CoreOptions operatorOptions;
    // Opens the profile's database a second time, next to the running backend, and reads it as an
    // administrator, since the events are checked where they are stored.
    operatorOptions.databaseFile = (profile / "backend.sqlite").string();
    auto operatorCore = Core::BackendCore::Open(std::move(operatorOptions));
    ASSERT_TRUE(operatorCore.Ok()) << operatorCore.error;
    auto events = operatorCore.value->Events(Core::Identity::Admin(), std::nullopt);
    ASSERT_TRUE(events.Ok()) << events.error;
    ASSERT_EQ(events.value.size(), 2u);
    EXPECT_EQ(events.value[0].name, "fb_mobile_tutorial_completion");
    // The first event was logged before the account existed, yet it carries ann's id.
    EXPECT_EQ(events.value[0].userId, user.id);
    EXPECT_EQ(events.value[1].params, "{\"email\":\"ann\xef\xbf\xbd@example.com\"}");
}

// Two hours are 7200 seconds, twice the session's hour. The write succeeds only if the backend
// judges the session by the engine's clock and renews it before or during the request.
TEST_F(LocalBackendTest, RequestTimesComeFromTheEngineClock) {
    const BackendUser user = SignUp("ann@example.com");
    runtime.GetClock().Advance(2 * 3600);  // past the session's hour: the transport renews it by itself
    std::optional<BackendStatus> status;
    backend->Set("PlayerData/" + user.id, R"({"coin":1})", [&](const BackendStatus& s) { status = s; });
    Settle();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->Ok()) << status->error;
}

}  // namespace
