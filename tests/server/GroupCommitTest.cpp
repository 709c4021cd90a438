// Writes from many connections at once, on a server whose database is a file: each is
// answered only after its group is on disk, and a group the disk refuses is an error for
// every write in it.
#include <sqlite3.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "FailingDisk.h"
#include "ServerFixture.h"
#include "core/ETag.h"
#include "server/GroupCommit.h"

namespace {

// A server of its own on a database file, with accounts that write their own records.
class FileServer {
public:
    // The process id and the test's name keep folders of parallel runs apart, and anything left
    // under the same name is removed first. Start must come before the accounts, since they are
    // created in the core it opens.
    explicit FileServer(const std::string& name) {
        folder = std::filesystem::temp_directory_path() / ("mv_group_commit_" + std::to_string(getpid()) + "_" + name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        Start();
        for (int i = 0; i < 4; ++i) {
            Core::Result<Core::Session> session =
                core->CreateAccount("writer" + std::to_string(i) + "@example.com", "secret-123");
            EXPECT_TRUE(session.Ok()) << session.error;
            writers.push_back(session.value);
        }
    }
    // The server and the core go first, so that the database file is closed before its folder is
    // deleted.
    ~FileServer() {
        Stop();
        std::filesystem::remove_all(folder);
    }

    // Opens the same database file each time, so a Start after a Stop brings back the accounts and
    // records, and the writers' tokens go on working. It returns void because the ASSERT macros
    // leave a function with a plain return; a failure ends only this method, not the calling test.
    void Start() {
        Core::Result<std::unique_ptr<Server::Server>> listening = Server::Server::Listen(TestServer::Options());
        ASSERT_TRUE(listening.Ok()) << listening.error;
        server = std::move(listening.value);
        Core::CoreOptions options;
        options.databaseFile = (folder / "server.sqlite").string();
        options.passwordCost = Core::PasswordCost::Minimum();
        options.now = &TestServer::Now;
        Core::Result<std::unique_ptr<Core::BackendCore>> opened = Core::BackendCore::Open(std::move(options));
        ASSERT_TRUE(opened.Ok()) << opened.error;
        core = std::move(opened.value);
        ASSERT_TRUE(server->Run(*core).Ok());
    }
    // The server was given a reference to the core by Run, so it is stopped and destroyed before
    // the core. A second call finds no server and does nothing, which lets the destructor follow
    // an explicit Stop.
    void Stop() {
        if (server) server->Stop();
        server.reset();
        core.reset();
    }

    // Asks the server for its base URL on every call, so the result also fits a server made by a
    // later Start.
    std::string Url(size_t writer) const {
        return server->BaseUrl() + "/PlayerData/" + writers[writer].user.id + ".json?auth=" + writers[writer].idToken;
    }
    // Every writer writes its record at once; the answers in the writers' order.
    std::vector<HttpResponse> WriteAll(int coin) {
        // Sized before the threads start: each thread then fills only its own element and the
        // vector never moves, so no lock is needed.
        std::vector<HttpResponse> answers(writers.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < writers.size(); ++i) {
            // The index is captured by value because the loop changes it while threads run; the
            // rest is by reference, which holds since all threads are joined before this method
            // returns.
            threads.emplace_back([&, i] { answers[i] = Put(Url(i), R"({"coin":)" + std::to_string(coin) + "}"); });
        }
        for (std::thread& thread : threads) thread.join();
        return answers;
    }
    // Reads from the core as admin, past HTTP and the token check, to show what is really stored.
    std::optional<std::string> Stored(size_t writer) {
        Core::Result<std::optional<std::string>> value =
            core->Get(Core::Identity::Admin(), "PlayerData/" + writers[writer].user.id);
        EXPECT_TRUE(value.Ok()) << value.error;
        return value.value;
    }

    std::filesystem::path folder;
    std::unique_ptr<Server::Server> server;
    std::unique_ptr<Core::BackendCore> core;
    std::vector<Core::Session> writers;
};

// A clock that, once armed, holds its next reader until released. The committer reads it
// while it checks a group's tokens, so writes submitted meanwhile gather into the next group.
class HeldClock {
public:
    // Disarming before the wait means that one reader is held per Arm; later readers pass at once.
    // The wait gives up the mutex, so the test can still call the other methods. The time itself
    // is the test server's.
    int64_t Now() {
        std::unique_lock lock(mutex);
        if (armed) {
            armed = false;
            holding = true;
            changed.notify_all();
            changed.wait(lock, [this] { return !holding; });
        }
        return TestServer::Now();
    }
    void Arm() {
        std::lock_guard lock(mutex);
        armed = true;
    }
    // Returns once a reader is held and has no time limit, so it belongs after Arm and after a
    // write that makes the committer read the clock. Without it, the writes that follow could
    // still join the first group.
    void WaitUntilHolding() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return holding; });
    }
    // Both kinds of waiter share one condition variable, so everyone is woken and checks its own
    // condition.
    void Release() {
        std::lock_guard lock(mutex);
        holding = false;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool holding = false;
};

// Collects the outcomes of writes, each under its own name.
class Outcomes {
public:
    // The callback keeps a pointer to this object, which must therefore outlive the committer that
    // calls it. If a name were answered twice, emplace would keep the first outcome.
    std::function<void(Server::WriteOutcome)> For(const std::string& name) {
        return [this, name](Server::WriteOutcome outcome) {
            std::lock_guard lock(mutex);
            outcomes.emplace(name, std::move(outcome));
            changed.notify_all();
        };
    }
    // Waits ten seconds at most and then returns a copy of what has arrived, which may be fewer
    // than asked for.
    std::map<std::string, Server::WriteOutcome> WaitFor(size_t count) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return outcomes.size() >= count; });
        return outcomes;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, Server::WriteOutcome> outcomes;
};

TEST(GroupCommitGroups, EachWriteOfAMixedGroupGetsItsOwnAnswer) {
    HeldClock clock;
    Core::CoreOptions options;
    options.passwordCost = Core::PasswordCost::Minimum();
    // The core reads this clock by reference, so the clock is declared before it and destroyed
    // after it.
    options.now = [&clock] { return clock.Now(); };
    Core::Result<std::unique_ptr<Core::BackendCore>> opened = Core::BackendCore::Open(std::move(options));
    ASSERT_TRUE(opened.Ok()) << opened.error;
    Core::BackendCore& core = *opened.value;
    const Core::Result<Core::Session> ann = core.CreateAccount("ann@group.example.com", "secret-123");
    const Core::Result<Core::Session> bob = core.CreateAccount("bob@group.example.com", "secret-123");
    const Core::Result<Core::Session> gone = core.CreateAccount("gone@group.example.com", "secret-123");
    ASSERT_TRUE(ann.Ok() && bob.Ok() && gone.Ok());
    // Signing out ends the token while the account remains, which gives the group a write whose
    // caller can no longer be identified.
    ASSERT_TRUE(core.SignOut(gone.value.idToken).Ok());

    // Declared before the committer, so it is still there for any answer given while the committer
    // shuts down.
    Outcomes outcomes;
    Server::GroupCommit writes(core);
    // Queues a write as the given token's holder. The tag asked for comes back as the outcome's
    // value and is compared below.
    const auto Write = [&](const std::string& name, const std::string& token, const std::string& path) {
        Server::QueuedWrite write;
        write.idToken = token;
        write.write = core.PrepareSet(path, R"({"coin":5})");
        write.wantTag = true;
        write.done = outcomes.For(name);
        writes.Submit(std::move(write));
    };
    // The first write holds the committer while the three others queue up behind it.
    clock.Arm();
    Write("first", ann.value.idToken, "PlayerData/" + ann.value.user.id);
    clock.WaitUntilHolding();
    Write("signed out", gone.value.idToken, "PlayerData/" + gone.value.user.id);
    Write("refused", ann.value.idToken, "PlayerData/" + bob.value.user.id);
    Write("accepted", bob.value.idToken, "PlayerData/" + bob.value.user.id);
    clock.Release();

    std::map<std::string, Server::WriteOutcome> answered = outcomes.WaitFor(4);
    // Must stop the test on a missing answer, because looking up an absent name in the map below
    // would quietly insert an empty outcome.
    ASSERT_EQ(answered.size(), 4u);
    // No identity means that the token was not accepted. The refused write does have one: ann is
    // known, but she writes to bob's record and is turned down by the permission check.
    EXPECT_FALSE(answered["signed out"].identity);
    ASSERT_TRUE(answered["refused"].identity);
    EXPECT_TRUE(answered["refused"].written.error.starts_with("permission denied"))
        << answered["refused"].written.error;
    ASSERT_TRUE(answered["accepted"].identity);
    EXPECT_TRUE(answered["accepted"].written.Ok()) << answered["accepted"].written.error;
    EXPECT_EQ(answered["accepted"].written.value, Core::ETagOf(std::string(R"({"coin":5})")));
    writes.Stop();
}

// A write sent again while the first is still on its way to the disk, in the same group or
// the next, is answered as done and not judged again (its tag would no longer match).
TEST(GroupCommitGroups, AWriteSentAgainWithItsIdIsDoneOnceWhateverGroupItLandsIn) {
    for (const bool sameGroup : {true, false}) {
        SCOPED_TRACE(sameGroup ? "in the same group" : "in the next group");
        HeldClock clock;
        Core::CoreOptions options;
        options.passwordCost = Core::PasswordCost::Minimum();
        options.now = [&clock] { return clock.Now(); };
        Core::Result<std::unique_ptr<Core::BackendCore>> opened = Core::BackendCore::Open(std::move(options));
        ASSERT_TRUE(opened.Ok()) << opened.error;
        Core::BackendCore& core = *opened.value;
        const Core::Result<Core::Session> ann = core.CreateAccount("ann@again.example.com", "secret-123");
        ASSERT_TRUE(ann.Ok());
        const std::string path = "PlayerData/" + ann.value.user.id;
        // Stores the starting record and keeps its tag, which both copies of the tagged write will
        // carry.
        const Core::Result<std::string> start =
            core.SetTagged(Core::Identity::User(ann.value.user.id), path, R"({"coin":2000})", std::nullopt);
        ASSERT_TRUE(start.Ok()) << start.error;

        Outcomes outcomes;
        Server::GroupCommit writes(core);
        const auto Write = [&](const std::string& name, const std::string& json, const std::string& writeId) {
            Server::QueuedWrite write;
            write.idToken = ann.value.idToken;
            // The write without an id goes to another record, so it does not change the tag that
            // the two copies depend on.
            write.write = core.PrepareSet(writeId.empty() ? "PlayerQuestData/" + ann.value.user.id : path, json);
            // The first copy turns 2000 into 1600 and so changes the record's tag. The second
            // still carries the tag of 2000 and would be refused if it were judged; its write id
            // is what marks it as already done.
            if (!writeId.empty()) write.ifMatch = start.value;
            write.wantTag = true;
            write.writeId = writeId;
            write.done = outcomes.For(name);
            writes.Submit(std::move(write));
        };
        clock.Arm();
        // In the same-group run the blocker holds the committer, so first and again queue up
        // together for the next group. In the other run first itself is held, and again can only
        // join the group after it.
        if (sameGroup) {
            Write("blocker", R"({"firebase_anchor":"x"})", "");
            clock.WaitUntilHolding();
            Write("first", R"({"coin":1600})", "upgrade");
        } else {
            Write("first", R"({"coin":1600})", "upgrade");
            clock.WaitUntilHolding();
        }
        Write("again", R"({"coin":1600})", "upgrade");
        clock.Release();

        std::map<std::string, Server::WriteOutcome> answered = outcomes.WaitFor(sameGroup ? 3 : 2);
        ASSERT_TRUE(answered["again"].identity);
        EXPECT_TRUE(answered["again"].written.Ok()) << answered["again"].written.error;
        EXPECT_TRUE(answered["again"].replayed);
        EXPECT_FALSE(answered["first"].replayed);
        writes.Stop();
    }
}

// A group's answers reach each place in one hand-over, in their order, once the batch ends;
// without a batch the caller hands its answer over itself.
TEST(GroupCommitGroups, AnswersOfABatchGoToEachPlaceTogether) {
    // Only the addresses of these two numbers matter: they stand for two places that answers go
    // to.
    int first = 0;
    int second = 0;
    std::vector<std::string> handed;  // "<place>:<answers in order>" for each hand-over
    // Builds the hand-over for a place: it runs the jobs it is given and then records the place
    // and their number, as in "first:2".
    const auto postTo = [&handed](const char* place) {
        return [&handed, place](Server::AnswerBatch::Jobs jobs) {
            for (const auto& job : jobs) job();
            handed.push_back(std::string(place) + ":" + std::to_string(jobs.size()));
        };
    };
    std::vector<int> order;
    const auto answer = [&order](int n) { return std::function<void()>([&order, n] { order.push_back(n); }); };
    {
        // Add is static and is not given the batch, so it is this object's lifetime that counts:
        // answers gather while it exists and are handed over when the scope ends.
        const Server::AnswerBatch batch;
        for (int n : {1, 2, 3, 4}) {
            std::function<void()> job = answer(n);
            // Odd numbers go to the first place and even ones to the second. Each place gets its
            // jobs in the order added, 1 and 3, then 2 and 4, which gives 1, 3, 2, 4 overall.
            ASSERT_TRUE(Server::AnswerBatch::Add(n % 2 ? &first : &second, job, postTo(n % 2 ? "first" : "second")));
        }
        EXPECT_TRUE(handed.empty()) << "nothing is handed over before the batch ends";
    }
    EXPECT_EQ(handed, (std::vector<std::string>{"first:2", "second:2"}));
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 4}));
    // No batch exists any more, so Add returns false and must leave the function usable, since the
    // caller now has to run it.
    std::function<void()> alone = answer(5);
    EXPECT_FALSE(Server::AnswerBatch::Add(&first, alone, postTo("first")));
    EXPECT_TRUE(alone) << "the answer stays with the caller";
}

TEST(GroupCommitOverHttp, WritesAnsweredTogetherAreAllOnDisk) {
    FileServer files("durable");
    for (const HttpResponse& answer : files.WriteAll(7)) EXPECT_EQ(answer.status, 200) << answer.body;
    // Closing and reopening the core makes the check below read from the database file and not
    // from memory.
    files.Stop();
    files.Start();
    for (size_t i = 0; i < files.writers.size(); ++i) EXPECT_EQ(files.Stored(i), R"({"coin":7})");
}

TEST(GroupCommitOverHttp, AGroupTheDiskRefusesIsAnErrorForEveryWrite) {
    for (const bool flush : {false, true}) {
        SCOPED_TRACE(flush ? "the flush fails" : "the writes fail");
        // Declared before the file server, so it still exists while that server closes its
        // database.
        FailingDisk disk;
        FileServer files(flush ? "flush" : "write");
        // Gives every record a known value while the disk still works; the failing-writes case
        // looks for it again at the end.
        for (const HttpResponse& answer : files.WriteAll(1)) ASSERT_EQ(answer.status, 200) << answer.body;
        if (flush)
            disk.FailWalFlushes(SQLITE_IOERR_FSYNC);
        else
            disk.FailWalWrites(SQLITE_IOERR_WRITE);
        // Each writer must get the error however the four writes fall into groups. The body is a
        // general message that gives no detail of the disk.
        for (const HttpResponse& answer : files.WriteAll(2)) {
            EXPECT_EQ(answer.status, 500) << answer.body;
            EXPECT_EQ(Body(answer), Json({{"error", "Internal error; try again later"}}));
        }
        disk.Heal();
        // The two failures end differently once the disk works again. After a failed flush the
        // server goes on refusing until it is restarted; after failed writes the records are read
        // at once, without a restart, and must still hold 1 with no trace of 2.
        if (flush) {
            // Nothing more is taken until a restart; then writes go on.
            EXPECT_EQ(files.WriteAll(3)[0].status, 500);
            files.Stop();
            files.Start();
            for (const HttpResponse& answer : files.WriteAll(4)) EXPECT_EQ(answer.status, 200) << answer.body;
        } else {
            for (size_t i = 0; i < files.writers.size(); ++i) EXPECT_EQ(files.Stored(i), R"({"coin":1})");
        }
    }
}

}  // namespace
