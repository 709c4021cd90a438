// Push messages, activity marks and analytics events.
#include "cloud/DeviceInfo.h"

#include "core/BackendCore.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "records/RecordJson.h"
#include "support/CaseName.h"
#include "support/CloudFixture.h"

namespace {

using namespace TestSupport;
using Engine::LogLevel;

using EventsTest = CloudFixture;

TEST_F(EventsTest, TheThreeEventsCarryTheirParameters) {
    StartController();
    const std::string system = Cloud::OperatingSystemDescription();
    FirebaseUtils::LogLogin_signupEvent("ann@example.com", 1700000123.0, true);
    Data().FacebookSpinEvent("p1", "ann@example.com");
    DataInterface::FacebookTutorialEvent();
    FirebaseUtils::LogCompleteTutorialEvent(false);

    struct Expected {
        std::string name;
        Cloud::EventParams params;
    };
    const std::vector<Expected> expected = {
        {"fb_mobile_complete_registration",
         {{"email", std::string("ann@example.com")}, {"datetime", std::string("1700000123")}, {"is_login", true}}},
        {"spin_event",
         {{"email", std::string("ann@example.com")}, {"playerId", std::string("p1")}, {"system", system}}},
        {"fb_mobile_tutorial_completion", {{"Content", system}, {"fb_success", int64_t{1}}}},
        {"fb_mobile_tutorial_completion", {{"Content", system}, {"fb_success", int64_t{0}}}},
    };
    std::vector<LoggedEvent> sent;
    for (const LoggedEvent& e : backend->events)
        if (e.name != "fb_mobile_activate_app") sent.push_back(e);
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sent[i].name, expected[i].name);
        EXPECT_EQ(sent[i].value, 1.0) << sent[i].name;
        EXPECT_EQ(sent[i].params, expected[i].params) << sent[i].name;
    }
    EXPECT_TRUE(Logged(LogLevel::Info, "custom facebook events"));
    EXPECT_TRUE(Logged(LogLevel::Info, system));
}

TEST_F(EventsTest, ActivityMarksAreKeyedByPlayerAndSecond) {
    const std::string ann = MakeAccount("ann@example.com");
    SignInAs("ann@example.com");
    // The player id and the second are joined without a separator.
    const std::string key = "Activities/" + ann + "1700000000";
    // The sign-in may already have written a mark in this second, so the difference is compared.
    const int before = backend->SetsTo(key);
    Data().SetUserActivities(ann);
    Data().SetUserActivities(ann);
    // Five seconds later the controller's own call must land under a new key, ending in
    // 1700000005, and leave the count of the first key alone.
    runtime.GetClock().Advance(5);
    FirebaseController::instance().SetUserActivities();
    Settle();
    // Both calls are sent, but the second replaces the first, so one mark per player and second
    // remains.
    EXPECT_EQ(backend->SetsTo(key) - before, 2) << "same second, same key";
    const std::optional<std::string> later = Stored("Activities/" + ann + "1700000005");
    ASSERT_TRUE(later);
    const ReadResult<Activities> mark = FromJson<Activities>(*later);
    ASSERT_TRUE(mark.record);
    EXPECT_EQ(*mark.record, (Activities{ann, 1700000005}));
}

TEST_F(EventsTest, IncomingMessagesAreLoggedPartByPart) {
    struct Case {
        const char* name;
        Cloud::PushMessage message;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"everything",
         {"sender-1",
          Cloud::PushNotification{"Hi", "Lunch time", std::string("meals")},
          "https://x.test/a",
          {{"k1", "v1"}, {"k2", "v2"}}},
         {"Received a new message from: sender-1", "Received a new message", "title: Hi", "body: Lunch time",
          "android channel_id: meals", "from: sender-1", "link: https://x.test/a", "data:", "  k1: v1", "  k2: v2"}},
        {"notification without android part",
         {"", Cloud::PushNotification{"Hi", "Body", std::nullopt}, "", {}},
         {"Received a new message from: ", "Received a new message", "title: Hi", "body: Body"}},
        {"no notification, no data",
         {"sender-2", std::nullopt, "", {}},
         {"Received a new message from: sender-2", "Received a new message", "from: sender-2"}},
    };
    for (const Case& c : cases) {
        logs.Clear();
        FirebaseUtils::OnMessageReceived(c.message);
        EXPECT_EQ(InfoLines(), c.lines) << c.name;
    }
}

// The push registry lives in the profile's database, where an operator queues messages.
struct PushTest : CloudFixture {
    std::filesystem::path profile;

    Cloud::LocalBackendOptions BackendOptions() override {
        Cloud::LocalBackendOptions options = CloudFixture::BackendOptions();
        profile = std::filesystem::path(testing::TempDir()) / "mv_cloud_push_test";
        // SetUp calls this before it opens the backend, so the folder is emptied while this
        // fixture has nothing open in it. Leftovers of a run that was cut short would otherwise
        // bring old accounts and messages along.
        std::filesystem::remove_all(profile);
        options.profileFolder = profile;
        return options;
    }
    // The base still needs `local` to wait for its work. After that the backend is released, so
    // that its database is closed before the folder is deleted; some platforms refuse to delete
    // open files.
    void TearDown() override {
        CloudFixture::TearDown();
        local.reset();
        std::filesystem::remove_all(profile);
    }
};

TEST_F(PushTest, TheTokenArrivesWithTheSignInAndQueuedMessagesReachTheGame) {
    const std::string ann = MakeAccount("ann@example.com");
    Core::CoreOptions operatorOptions;
    operatorOptions.databaseFile = (profile / "backend.sqlite").string();
    Core::Result<std::unique_ptr<Core::BackendCore>> operatorCore = Core::BackendCore::Open(std::move(operatorOptions));
    ASSERT_TRUE(operatorCore.Ok()) << operatorCore.error;
    // As this installation registered for ann in an earlier run.
    Core::Result<std::string> token = operatorCore.value->RegisterInstallation(Core::Identity::User(ann), "local");
    ASSERT_TRUE(token.Ok()) << token.error;
    const Core::Status queued = operatorCore.value->QueuePushMessage(
        Core::Identity::Admin(), token.value,
        R"({"from":"reviewer","notification":{"title":"Reply","body":"Nice lunch"},"data":{"quest":"lunch"}})");
    ASSERT_TRUE(queued.Ok()) << queued.error;

    StartController();
    EXPECT_FALSE(Data().deviceTokenString) << "registrations belong to an account: none before a sign-in";
    EXPECT_FALSE(Logged(LogLevel::Info, "Received a new message from: reviewer"));
    SignInAs("ann@example.com");
    EXPECT_EQ(Data().deviceTokenString, token.value);
    EXPECT_TRUE(
        Logged(LogLevel::Info, "Received Registration Token: (" + std::to_string(token.value.size()) + " characters)"));
    EXPECT_TRUE(Logged(LogLevel::Info, "Received a new message from: reviewer"));
    EXPECT_TRUE(Logged(LogLevel::Info, "body: Nice lunch"));
    EXPECT_TRUE(Logged(LogLevel::Info, "  quest: lunch"));
    for (const Engine::LogLine& line : logs.Lines())
        EXPECT_EQ(line.text.find(token.value.substr(0, 6)), std::string::npos) << "the push token reached the log";

    const std::optional<std::string> saved = Stored("PlayerDeviceToken/" + ann);
    ASSERT_TRUE(saved);
    EXPECT_EQ(FromJson<Token>(*saved).record, (Token{ann, token.value}));
}

}  // namespace

namespace {

using namespace TestSupport;

// The version check reads "Version" as the database holds it.
struct VersionCase {
    const char* name;
    // Replaces the whole seed of the base fixture, so the database holds nothing but what the case
    // names.
    std::string seed;
    std::optional<std::string> version;
};
// GoogleTest finds this through the argument's type, so it has to stay in the namespace of
// VersionCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.name; }

struct VersionCheckTest : CloudFixture, testing::WithParamInterface<VersionCase> {
    Cloud::LocalBackendOptions BackendOptions() override {
        Cloud::LocalBackendOptions options = CloudFixture::BackendOptions();
        options.seedJson = GetParam().seed;
        // The seeds of these cases carry a database part and nothing else, so the house account
        // named by the base options is taken out too.
        options.houseAccountEmail.clear();
        return options;
    }
};

TEST_P(VersionCheckTest, OnlyAVersionTextIsTaken) {
    StartController();
    DataInterface::AppVersionCheck();
    // Checked before Settle, because the line is logged when the check starts listening, not when
    // the value arrives.
    EXPECT_TRUE(logs.Contains(Engine::LogLevel::Info, "listening  version check"));
    Settle();
    // A static member, so a value would outlive its test; the cases that expect none depend on it
    // being unset at the start.
    EXPECT_EQ(FirebaseController::appVersion, GetParam().version);
}

INSTANTIATE_TEST_SUITE_P(Values, VersionCheckTest,
                         testing::Values(VersionCase{"text", R"({"database":{"Version":"1.0.4"}})", "1.0.4"},
                                         VersionCase{"number", R"({"database":{"Version":104}})", std::nullopt},
                                         VersionCase{"none", R"({"database":{}})", std::nullopt}),
                         PrintedName());

}  // namespace
