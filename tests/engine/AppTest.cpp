/*
 * Tests App in a temporary folder: how it creates its data folder, which addresses it opens, and
 * where its notes go. Each test builds its own App on the fixture's folder and log. Addresses end
 * either in a callback set with SetOpener, which records them without launching anything, or in a
 * program named with SetOpenerProgram, which runs the launching code itself. Where log lines are
 * checked, a LogCapture is made after the App and before the calls under test.
 */
#include "engine/App.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/Log.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;

class AppTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string that
        // already holds the whole path.
        std::string pattern = (fs::temp_directory_path() / "mv-app-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    Log log;
};

TEST_F(AppTest, DataFolderIsCreatedAndAbsolute) {
    auto cwd = fs::current_path();
    // The relative data path resolves against the working directory, so this puts "profiles/a"
    // inside the temporary folder. The old directory is restored right after construction, and the
    // stored path must still be absolute then.
    fs::current_path(folder);
    App app("1.2.3", "profiles/a", log);
    fs::current_path(cwd);
    EXPECT_EQ(app.Version(), "1.2.3");
    EXPECT_TRUE(app.PersistentDataPath().is_absolute());
    EXPECT_TRUE(fs::is_directory(folder / "profiles/a"));
    EXPECT_FALSE(app.QuitRequested());
    app.Quit();
    EXPECT_TRUE(app.QuitRequested());
}

// The profile holds the backend's database and tokens: nobody but its owner looks inside.
TEST_F(AppTest, ANewDataFolderIsPrivate) {
    App app("1", folder / "profiles" / "a", log);
    // The mask keeps only the read, write and execute bits, so a set-group-ID bit does not matter.
    // Under a umask of 022 a plainly created folder would be 0755, not the 0700 wanted here.
    EXPECT_EQ(fs::status(folder / "profiles" / "a").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(AppTest, OpensWebAndMailAddressesAsGiven) {
    App app("1", folder, log);
    std::vector<std::string> opened;
    app.SetOpener([&](const std::string& address) { opened.push_back(address); });
    const std::string addresses[] = {
        "https://play.google.com/store/apps/details?id=x&hl=en",
        "http://example.com/a b;$(rm -rf ~)",  // handed over as one argument, never to a shell
        "HTTPS://EXAMPLE.COM",
        "mailto:coach@example.com",
    };
    for (const auto& address : addresses) app.OpenURL(address);
    // Order, letter case and every character must survive. The scheme check therefore ignores case
    // without rewriting the address.
    EXPECT_EQ(opened, std::vector<std::string>(std::begin(addresses), std::end(addresses)));
}

TEST_F(AppTest, RefusesOtherSchemes) {
    App app("1", folder, log);
    LogCapture capture(log);
    int opened = 0;
    app.SetOpener([&](const std::string&) { ++opened; });
    // Pairs the address given with the way the log shows it. The last one has an accepted scheme
    // but is refused for its line break, which is logged as "?" so that one address cannot fill
    // two log lines.
    const std::pair<std::string, std::string> refused[] = {
        {"file:///etc/passwd", "file:///etc/passwd"},
        {"javascript:alert(1)", "javascript:alert(1)"},
        {"--help", "--help"},
        {"example.com", "example.com"},
        {"", ""},
        {"https://x\nforged line", "https://x?forged line"},
    };
    for (const auto& [address, shown] : refused) {
        app.OpenURL(address);
        EXPECT_TRUE(capture.Contains(
            LogLevel::Error, "OpenURL refused \"" + shown + "\": only http, https and mailto addresses are opened."))
            << shown;
    }
    EXPECT_EQ(opened, 0);
}

TEST_F(AppTest, MissingOpenerProgramIsAnErrorLine) {
    App app("1", folder, log);
    LogCapture capture(log);
    app.SetOpenerProgram("mv-no-such-opener");
    app.OpenURL("https://example.com");
    EXPECT_TRUE(capture.Contains(LogLevel::Error,
                                 "Cannot open \"https://example.com\": the program mv-no-such-opener was not found; "
                                 "install xdg-utils."));
}

TEST_F(AppTest, SpawnsTheOpenerProgram) {
    App app("1", folder, log);
    LogCapture capture(log);
    // The standard program "true" ignores its arguments and exits with success, so a launch really
    // happens but opens nothing, and an empty log means it worked.
    app.SetOpenerProgram("true");
    app.OpenURL("https://example.com");
    EXPECT_TRUE(capture.Lines().empty());
}

// Where the front end gives no notifier (headless, tests) a note goes nowhere, said once.
TEST_F(AppTest, NotesGoToTheNotifierOrAreSaidToGoNowhereOnce) {
    App app("1", folder, log);
    LogCapture capture(log);
    app.Notify("Meal Village", "one");
    app.Notify("Meal Village", "two");
    // An ASSERT, because the next line indexes the first entry.
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].text, "no desktop notifications in this run; reminders show in the game only");
    std::vector<std::string> shown;
    app.SetNotifier([&](const std::string& title, const std::string& body) { shown.push_back(title + ": " + body); });
    app.Notify("Meal Village", "three");
    // Only the third note arrives: notes sent before a notifier was set are not kept for it.
    EXPECT_EQ(shown, std::vector<std::string>{"Meal Village: three"});
    EXPECT_EQ(capture.Lines().size(), 1u);
}

}  // namespace
}  // namespace Engine
