/*
 * Checks that a session's refresh token is kept in the profile folder for the next run, while the
 * id token lives for one run. Each test uses one keeper, destroys it and opens another on the same
 * folder, which stands for restarting the game. Ending the session, having no folder or finding a
 * damaged store all leave the next run with nothing kept.
 */
#include "cloud/SessionKeeper.h"

#include <fstream>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/Prefs.h"
#include "support/TestFolder.h"

namespace {

using Cloud::SessionKeeper;

struct SessionKeeperTest : testing::Test {
    Engine::Log log;
    Engine::LogCapture logs{log};
    std::filesystem::path profile = TestSupport::FreshTestFolder();
};

TEST_F(SessionKeeperTest, TheRefreshTokenOutlivesTheRunUntilTheSessionEnds) {
    struct Case {
        const char* name;
        bool inProfile;
        bool ended;
        std::string keptNextRun;
    };
    const Case cases[] = {
        {"kept in the profile", true, false, "refresh-2"},
        {"ended", true, true, ""},
        {"no profile folder", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = c.inProfile ? TestSupport::FreshTestFolder(c.name) : "";
        {
            // The inner scope ends this keeper before the next one opens the same store.
            SessionKeeper session(folder, log);
            EXPECT_EQ(session.Kept(), "");
            session.Begin("id-1", "refresh-1");
            session.Begin("id-2", "refresh-2");  // a renewal
            EXPECT_EQ(session.IdToken(), "id-2");
            EXPECT_EQ(session.RefreshToken(), "refresh-2");
            if (c.ended) {
                session.End();
                EXPECT_EQ(session.IdToken(), "");
                EXPECT_EQ(session.RefreshToken(), "");
            }
        }
        SessionKeeper next(folder, log);
        // The first case expects refresh-2, not refresh-1: the second Begin replaced the kept
        // token as well as the current one.
        EXPECT_EQ(next.Kept(), c.keptNextRun);
        EXPECT_EQ(next.IdToken(), "") << "an id token is never restored by itself";
    }
    // An ended session and a missing folder are normal, so none of the cases may log anything.
    EXPECT_TRUE(logs.Lines().empty());
}

TEST_F(SessionKeeperTest, ADamagedStoreIsReportedToTheLogAndKeepsNothing) {
    {
        SessionKeeper session(profile, log);
        session.Begin("id", "refresh");
    }
    std::ofstream(profile / SessionKeeper::FolderName / Engine::ProtectedStore::FileName,
                  std::ios::binary | std::ios::trunc)
        << "damaged";
    SessionKeeper next(profile, log);
    EXPECT_EQ(next.Kept(), "");
    EXPECT_TRUE(logs.ContainsPart(Engine::LogLevel::Warning, "cannot be read"));
}

}  // namespace
