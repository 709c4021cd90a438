/*
 * Checks that a write committed through another core on the same database file reaches the game's
 * subscriptions. The fixture opens the local backend and a second core in one process, and each
 * test calls Subscribe first, which signs up a player, stores a quest record and leaves exactly
 * one notified value. The test then writes through the second core, and its value has to arrive as
 * the second one, either by itself or when WaitForIdle is called.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "cloud/LocalBackend.h"
#include "core/BackendCore.h"
#include "engine/Clock.h"
#include "engine/CompletionQueue.h"
#include "engine/Log.h"

namespace {

using namespace Cloud;

// The game's local backend and a second core on its database file, as mealvillaged is.
struct OtherProcessTest : testing::Test {
    Engine::CompletionQueue queue;
    Engine::Log log;
    Engine::Clock clock;
    std::filesystem::path profile;
    std::unique_ptr<LocalBackend> backend;
    std::unique_ptr<Core::BackendCore> tool;

    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        profile = std::filesystem::path(testing::TempDir()) / "mv_cloud_tests" / (std::string("other.") + test->name());
        // A database left by an earlier run would already hold ann's account.
        std::filesystem::remove_all(profile);
        LocalBackendOptions options;
        options.profileFolder = profile;
        options.clock = &clock;
        options.fastPasswordHashing = true;
        std::string error;
        backend = LocalBackend::Open(std::move(options), queue, log, error);
        ASSERT_TRUE(backend) << error;
        Core::CoreOptions core;
        // Has to name the file the backend keeps in its profile; otherwise the two would not share
        // data.
        core.databaseFile = (profile / "backend.sqlite").string();
        core.passwordCost = Core::PasswordCost::Minimum();
        auto opened = Core::BackendCore::Open(std::move(core));
        ASSERT_TRUE(opened.Ok()) << opened.error;
        tool = std::move(opened.value);
    }

    void TearDown() override {
        tool.reset();
        backend.reset();
    }

    // The signed-in player's quest record, notified on the frame thread.
    std::vector<std::optional<std::string>> values;
    void Subscribe() {
        std::optional<AuthResult> signedUp;
        backend->CreateAccount("ann@example.com", "secret123", [&](const AuthResult& r) { signedUp = r; });
        backend->WaitForIdle();
        queue.RunPending();
        ASSERT_TRUE(signedUp && signedUp->Ok());
        id = signedUp->user->id;
        // The write is queued ahead of the subscription, so the first value is the stored record,
        // not an absent one.
        backend->Set("PlayerQuestData/" + id, R"({"firebase_anchor":""})");
        backend->Subscribe("PlayerQuestData/" + id, [&](const ValueResult& r) { values.push_back(r.json); });
        backend->WaitForIdle();
        queue.RunPending();
        ASSERT_EQ(values.size(), 1u);
    }
    std::string id;
};

TEST_F(OtherProcessTest, AnotherProcesssWriteReachesTheGameWithinASecondWhileIdle) {
    Subscribe();
    ASSERT_TRUE(tool->Set(Core::Identity::Admin(), "PlayerQuestData/" + id, R"({"firebase_anchor":"answered"})").Ok());
    // Uses real time, since nothing here prompts the backend to look at the file. The loop runs
    // the queue itself and avoids WaitForIdle, which would take in the other write at once, as the
    // next test shows.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (values.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.RunPending();
    }
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values.back(), R"({"firebase_anchor":"answered"})");
}

TEST_F(OtherProcessTest, WaitingForIdleTakesInWhatOtherProcessesCommitted) {
    Subscribe();
    ASSERT_TRUE(tool->Set(Core::Identity::Admin(), "PlayerQuestData/" + id, R"({"firebase_anchor":"x"})").Ok());
    backend->WaitForIdle();
    queue.RunPending();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values.back(), R"({"firebase_anchor":"x"})");
}

}  // namespace
