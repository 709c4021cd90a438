/*
 * Checks the two jobs of VersionCheck: clearing the preferences when the stored version is not the
 * installed one, and showing the update panel when the database names a different version. Create
 * builds the check with a hidden panel, and the database text comes from the fixture's
 * databaseVersion through the seeded backend. That text arrives after the check is created, so the
 * tests look at the panel before and after Settle.
 */
#include "LoginFixture.h"
#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "login/VersionCheck.h"

namespace LoginTest {
namespace {

struct VersionCheckTest : LoginFixture {
    Engine::Node* panel = nullptr;
    VersionCheck* check = nullptr;
    std::string opened;

    void Create() {
        // Records the address in place of opening it, so a test can compare it.
        runtime.GetApp().SetOpener([this](const std::string& address) { opened = address; });
        runtime.Build([&] {
            panel = runtime.CreateNode("UpdateApp");
            // The panel starts hidden, so finding it active later means that the check has shown
            // it.
            panel->SetActive(false);
            check = runtime.CreateNode("VersionCheck")->AddComponent<VersionCheck>();
            check->updateApp = panel;
        });
    }
    std::string Installed() { return runtime.GetApp().Version(); }
};

TEST_F(VersionCheckTest, TheFirstRunOfAVersionClearsEveryPreferenceThenStoresTheVersion) {
    // The null pointer stands for a key that is absent. The list type is spelled out because it
    // cannot be deduced from texts mixed with nullptr.
    for (const char* stored : std::initializer_list<const char*>{"", "   ", "0.0.9", nullptr}) {
        SCOPED_TRACE(stored ? "\"" + std::string(stored) + "\"" : "absent");
        Prefs().DeleteAll();
        if (stored) Prefs().SetString("Version", stored);
        Prefs().SetString("playerId", "old");
        Prefs().Protected().Set("p", "old");
        Create();
        EXPECT_FALSE(Prefs().HasKey("playerId"));
        // The protected store has to be emptied too, not just the plain preferences.
        EXPECT_FALSE(Prefs().Protected().Get("p"));
        EXPECT_EQ(Prefs().GetString("Version"), Installed());
    }
}

TEST_F(VersionCheckTest, TheSecondRunOfTheSameVersionClearsNothing) {
    Prefs().SetString("Version", Installed());
    Prefs().SetString("playerId", "kept");
    Create();
    EXPECT_EQ(Prefs().GetString("playerId"), "kept");
}

TEST_F(VersionCheckTest, AnEqualDatabaseVersionNeverShowsThePanel) {
    StartController();
    Create();
    EXPECT_FALSE(panel->ActiveSelf());
    Settle();
    // Makes sure the version has arrived; a panel that is hidden because nothing was read yet
    // would prove nothing.
    ASSERT_TRUE(FirebaseController::appVersion);
    EXPECT_FALSE(panel->ActiveSelf());
}

struct VersionCheckTrailingBlankTest : VersionCheckTest {
    // Set in the constructor, which runs before SetUp, so the changed text is there when the
    // backend's seed is built.
    VersionCheckTrailingBlankTest() { databaseVersion = Engine::App::BuildVersionText() + " "; }
};

TEST_F(VersionCheckTrailingBlankTest, ADatabaseVersionThatDiffersByATrailingBlankShowsThePanelOnceItArrives) {
    StartController();
    Create();
    EXPECT_FALSE(panel->ActiveSelf());
    Settle();
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_TRUE(Logged(Engine::LogLevel::Info, "update your app"));

    settings.storePageLink = "https://store.example/mealvillage";
    // Installed again so that the store link, set after the first Install, is part of the settings
    // in use.
    FirebaseUtils::Install(*backend, *kit, settings);
    check->UpdateApplink();
    EXPECT_EQ(check->stringInput, "https://store.example/mealvillage");
    EXPECT_EQ(opened, "https://store.example/mealvillage");
    EXPECT_TRUE(runtime.GetApp().QuitRequested());
}

// The login scene is loaded again in the same run (after a sign-out): the new check must wait
// for its own read, not compare the text an earlier read left behind.
struct VersionCheckUnreadableTest : VersionCheckTest {
    Cloud::LocalBackendOptions BackendOptions() override {
        Cloud::LocalBackendOptions options = VersionCheckTest::BackendOptions();
        nlohmann::ordered_json seed = nlohmann::ordered_json::parse(options.seedJson);
        // Replaces the text that the base override has just written, so this line has to come
        // after the call to it.
        seed["database"]["Version"] = 3;  // not a version text: it never arrives
        options.seedJson = seed.dump();
        return options;
    }
};

TEST_F(VersionCheckUnreadableTest, AnEarlierReadsTextIsNotTakenForThisReadsAnswer) {
    StartController();
    // Differs from the installed version, so the panel would appear if this leftover were
    // compared. It must be gone at the end, as no new text takes its place.
    FirebaseController::appVersion = "0.0.1-earlier-run";
    Create();
    Settle();
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_FALSE(FirebaseController::appVersion);
    EXPECT_FALSE(Logged(Engine::LogLevel::Info, "update your app"));
}

}  // namespace
}  // namespace LoginTest
