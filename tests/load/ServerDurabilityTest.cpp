// The server is killed (SIGKILL) at random moments while writers write increasing sequence
// numbers; after each kill the database opens and holds every acknowledged write. Rounds:
// MV_DURABILITY_KILLS (10 by default; scripts/bench-server --durability runs 100), the
// moments from MV_DURABILITY_SEED (random by default, printed). MV_SERVER_BINARY picks
// another server build.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "ServerProcess.h"
#include "load/Countdown.h"
#include "load/HttpWriter.h"
#include "load/PlayerRecordBody.h"
#include "load/WritePhase.h"

namespace {

using namespace Load;

// Index i means the same writer in every round: the same account, the same entry of `progress` and
// the same entry of `paths`.
constexpr size_t writersCount = 4;

// A variable that is set but empty counts as unset, so an empty MV_DURABILITY_KILLS gives 10
// rather than an exception from std::stoi.
std::string EnvironmentOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// The bounds on what one writer's record may hold after a kill. With 42 sent and 41 acknowledged,
// a stored 41 or 42 passes, since the kill can fall between the store and its reply; 40 is a lost
// write and 43 was never sent.
struct Progress {
    uint64_t lastSent = 0;
    uint64_t lastAcknowledged = 0;
};

class ServerDurability : public ::testing::Test {
protected:
    void SetUp() override {
        binary = EnvironmentOr("MV_SERVER_BINARY", MV_SERVER_DEFAULT_BINARY);
        // The skip returns from here with `folder` still empty. TearDown runs even then, which is
        // why it tests for an empty path before removing anything.
        if (!Serves(binary)) {
            GTEST_SKIP() << binary << " has no serve command yet; set MV_SERVER_BINARY to a server build to run this";
        }
        folder = std::filesystem::temp_directory_path() /
                 ("mv_durability_" + std::to_string(::getpid()) + "_" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }

    // Signs up (first round) or in, writes until the server is killed at a random moment.
    void WriteUntilKilled(ServerProcess& server, bool signUp, std::chrono::milliseconds killAfter,
                          std::vector<Progress>& progress, std::vector<std::string>& paths) {
        IoThreads threads(1);
        const HttpTarget target{"127.0.0.1", server.Port()};
        const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), server.Port());
        std::vector<std::unique_ptr<HttpWriter>> owned;
        std::vector<HttpWriter*> writers;
        for (size_t i = 0; i < writersCount; ++i) {
            // Numbering goes on from the last number sent, not the last acknowledged. If 42 went
            // out without a reply, this round starts at 43, so no number is used for two writes
            // and `lastSent` stays a true upper bound.
            HttpWriterSetup setup{target,
                                  endpoint,
                                  std::nullopt,
                                  "writer" + std::to_string(i) + "@example.com",
                                  "durability-password",
                                  signUp,
                                  progress[i].lastSent + 1};
            owned.push_back(std::make_unique<HttpWriter>(threads.Io(0), std::move(setup)));
            writers.push_back(owned.back().get());
        }
        const std::vector<WriteLoop*> loops(writers.begin(), writers.end());
        // Declared after the writers, so it is destroyed before them, also when one of the
        // assertions below returns early.
        const StopLoopsFirst stopLoops(threads);
        const std::string error = PrepareWriters(loops);
        ASSERT_EQ(error, "") << "after a restart the accounts made before must still sign in";
        // Shared with the posted handlers, so the count outlives this function if the wait below
        // times out and returns while a handler is still pending.
        auto finished = std::make_shared<Countdown>(writers.size());
        WriteWindow window;
        window.measureFrom = Clock::now();
        // The minute is longer than the longest delay (400 ms) and the 20 second wait together, so
        // a loop that finishes in time does so because of the kill and not because its window
        // closed.
        window.stopAt = window.measureFrom + std::chrono::minutes(1);
        for (WriteLoop* loop : loops) {
            net::post(loop->Io(), [loop, window, finished] { loop->Run(window, [finished] { finished->Done(); }); });
        }
        // The delay starts after every writer has signed up or in, so the kill falls among the
        // writes rather than the preparation.
        std::this_thread::sleep_for(killAfter);
        server.Kill(SIGKILL);
        ASSERT_TRUE(finished->WaitUntil(Clock::now() + std::chrono::seconds(20))) << "writers did not notice the kill";
        StopWriters(loops);
        // The tallies are read on this thread, so the I/O thread is stopped first.
        threads.Stop();
        paths.clear();
        for (size_t i = 0; i < writersCount; ++i) {
            // a writer that sent nothing this round keeps what it had
            progress[i].lastSent = std::max(progress[i].lastSent, writers[i]->Tally().lastSent);
            progress[i].lastAcknowledged = std::max(progress[i].lastAcknowledged, writers[i]->Tally().lastAcknowledged);
            paths.push_back(writers[i]->RecordPath());
        }
    }

    std::string binary;
    std::filesystem::path folder;
};

TEST_F(ServerDurability, AcknowledgedWritesSurviveKills) {
    const int kills = std::stoi(EnvironmentOr("MV_DURABILITY_KILLS", "10"));
    // The seed repeats the kill moments only; how many writes fit before each one still depends on
    // the machine.
    const unsigned seed =
        static_cast<unsigned>(std::stoul(EnvironmentOr("MV_DURABILITY_SEED", std::to_string(std::random_device()()))));
    std::cout << "durability: " << kills << " kills of " << binary << ", MV_DURABILITY_SEED=" << seed << std::endl;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(20, 400);
    // One database serves all the rounds, so each start also has to open what the earlier kills
    // left behind.
    const std::filesystem::path database = folder / "durability.sqlite";
    std::vector<Progress> progress(writersCount);
    std::vector<std::string> paths;
    uint64_t acknowledged = 0;
    for (int round = 1; round <= kills; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + " of " + std::to_string(kills) +
                     ", MV_DURABILITY_SEED=" + std::to_string(seed));
        ServerProcess server(binary, database, folder / "server.log");
        const std::string started = server.Start();
        ASSERT_EQ(started, "") << "the database must open after a kill";
        const auto killAfter = std::chrono::milliseconds(moment(random));
        // A failed ASSERT inside the helper returns from the helper alone; this macro makes it end
        // the test too.
        ASSERT_NO_FATAL_FAILURE(WriteUntilKilled(server, round == 1, killAfter, progress, paths));
        std::cout << "round " << round << ": killed after " << killAfter.count() << " ms; acknowledged";
        for (const Progress& writer : progress) std::cout << " " << writer.lastAcknowledged << "/" << writer.lastSent;
        std::cout << std::endl;
        for (size_t i = 0; i < writersCount; ++i) {
            // Kill has waited for the server's end, so this command reads the file without a
            // server running.
            const CommandOutput value = RunCommand({binary, "--db", database.string(), "get", paths[i]});
            ASSERT_EQ(value.exitCode, 0) << "the database must open after a kill: " << value.output;
            const std::optional<uint64_t> stored = SequenceIn(value.output);
            // Counts pairs of writer and round, not writes: 4 writers over 10 rounds give at most
            // 40.
            acknowledged += progress[i].lastAcknowledged > 0 ? 1 : 0;
            // A kill before the first reply may leave no record at all. If there is one, it is
            // still checked, with 0 as its lower bound.
            if (progress[i].lastAcknowledged == 0 && !stored) continue;
            ASSERT_TRUE(stored) << paths[i] << " lost its record: " << value.output.substr(0, 200);
            EXPECT_GE(*stored, progress[i].lastAcknowledged) << paths[i] << ": an acknowledged write is lost";
            EXPECT_LE(*stored, progress[i].lastSent) << paths[i] << ": holds a write never sent";
        }
    }
    EXPECT_GT(acknowledged, 0u) << "no write was acknowledged in any round: the test checked nothing";
}

}  // namespace
