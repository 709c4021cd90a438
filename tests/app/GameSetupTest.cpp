/*
 * Installs the game on a headless runtime and checks the link between the session, the static
 * Firebase helpers and the backend. The fixture owns the runtime and the session, and resets
 * process-wide state before and after each test, since the helpers keep theirs in statics. To
 * receive an answer, a test lets the session settle and then steps the runtime. Once the session
 * has gone, the same helpers log a message instead.
 */
#include "app/GameSetup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cloud/FirebaseController.h"
#include "cloud/FirebaseUtils.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "support/ProcessState.h"
#include "support/TestFolder.h"

namespace App {
namespace {

Engine::RuntimeOptions Options() {
    Engine::RuntimeOptions options;
    options.profileFolder = TestSupport::FreshTestFolder();
    options.seed = 3;
    return options;
}

class GameSetupTest : public testing::Test {
protected:
    GameSetupTest() {
        TestSupport::ResetProcessState();
        GameOptions options;
        options.headless = true;
        std::string error;
        session = InstallGame(runtime, options, error);
        EXPECT_TRUE(session) << error;
    }
    ~GameSetupTest() override {
        // The session ends before the process state is cleared, while the runtime it was installed
        // on still exists.
        session.reset();
        TestSupport::ResetProcessState();
    }

    Engine::Runtime runtime{Options()};
    std::unique_ptr<GameSession> session;
};

TEST_F(GameSetupTest, DatabaseReadsGoThroughTheRunningBackend) {
    ASSERT_TRUE(session);
    std::string error;
    const std::optional<std::string> version = session->ReadDatabase("Version", error);
    ASSERT_TRUE(version) << error;
    EXPECT_TRUE(version->starts_with('"')) << *version;
    EXPECT_EQ(session->ReadDatabase("PlayerData/nobody", error), "null");
    EXPECT_FALSE(session->ReadDatabase("PlayerData//x", error));
    EXPECT_NE(error.find("cannot read PlayerData//x"), std::string::npos) << error;
}

TEST_F(GameSetupTest, SettledRequestsAnswerInTheNextFrame) {
    ASSERT_TRUE(session);
    // This static could still hold an earlier answer, so it is emptied first and the check below
    // can pass only on a new one.
    FirebaseController::appVersion.reset();
    FirebaseUtils::AppVersionCheck();
    session->Settle();
    runtime.Step(0.02f);
    EXPECT_TRUE(FirebaseController::appVersion);
}

TEST_F(GameSetupTest, EndingTheSessionUninstallsTheBridge) {
    ASSERT_TRUE(session);
    EXPECT_FALSE(FirebaseUtils::Settings().MyStorageBucket.empty());
    // Stands for the photo upload, which holds the backend.
    int uploads = 0;
    FirebaseUtils::imageUploader = [&uploads](const std::string&, const std::string&) { ++uploads; };
    session.reset();
    EXPECT_TRUE(FirebaseUtils::Settings().MyStorageBucket.empty());

    Engine::LogCapture log(runtime.GetLog());
    FirebaseUtils::AppVersionCheck();
    FirebaseUtils::UploadImage("photo.png", "p1");
    EXPECT_TRUE(log.ContainsPart(Engine::LogLevel::Error, "FirebaseUtils.AppVersionCheck: no backend installed"));
    EXPECT_TRUE(log.ContainsPart(Engine::LogLevel::Warning, "photo upload is not available"));
    // The lambda set above would have counted here if it had survived the end of the session.
    EXPECT_EQ(uploads, 0);
    runtime.Step(0.02f);  // nothing queued reaches a destroyed backend
}

}  // namespace
}  // namespace App
