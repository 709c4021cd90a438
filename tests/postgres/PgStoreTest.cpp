// Cores sharing one PostgreSQL database: opening it, what one core's subscribers see of the
// others' writes, and the read-then-write steps that must hold when two cores take them at once.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "InstancesFixture.h"
#include "core/ETag.h"
#include "core/PgStore.h"

namespace {

using namespace std::chrono_literals;

// Both overloads start a core of its own on the one test database. Tests that open "a" and "b"
// thus reach the other's writes only through PostgreSQL, not through shared memory.
struct SharedDatabase : InstancesFixture {
    std::unique_ptr<Core::BackendCore> Open(Core::CoreOptions options) {
        Core::Result<std::unique_ptr<Core::BackendCore>> core = Core::BackendCore::Open(std::move(options));
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed opening is
        // only recorded here and the test goes on. A test that must stop on it checks the pointer
        // itself, as the one with four threads does.
        EXPECT_TRUE(core.Ok()) << core.error;
        return std::move(core.value);
    }
    std::unique_ptr<Core::BackendCore> Open(const std::string& name) { return Open(Options(name)); }
};

// Collects a subscription's values from whichever thread delivers them. With `holdAt` set,
// the delivery of that value waits for Release(), holding up the thread that delivers.
struct Values {
    // Guards seen, held and released. holdAt is set before the callback is handed to a
    // subscription and only read after that.
    std::mutex mutex;
    // Signals three different things: a new value, a delivery being held, and its release. Every
    // wait therefore names its own condition, and every signal wakes all waiters.
    std::condition_variable arrived;
    std::vector<std::optional<std::string>> seen;
    std::optional<std::string> holdAt;
    bool held = false;
    bool released = false;

    Core::ValueCallback Callback() {
        return [this](const std::optional<std::string>& value) {
            std::unique_lock lock(mutex);
            seen.push_back(value);
            arrived.notify_all();
            // Only the first match is held, because held stays true afterwards. An empty holdAt
            // turns holding off, so a delivery of "no value" cannot be the one that is held.
            if (!holdAt || value != holdAt || held) return;
            // The waiters were already woken above, but they cannot look before the wait below
            // gives up the mutex, and by then held is true. No second signal is needed.
            held = true;
            // Waiting frees the mutex, so the test can still read the values and call Release().
            // If Release() was called first, this returns at once. The time limit keeps a failed
            // test from blocking the delivering thread for good.
            arrived.wait_for(lock, 10s, [&] { return released; });
        };
    }
    // Tells whether a delivery has ever been held, since Release() does not clear the flag. False
    // means that ten seconds passed without one.
    bool WaitHeld() {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, 10s, [&] { return held; });
    }
    void Release() {
        std::lock_guard lock(mutex);
        released = true;
        arrived.notify_all();
    }
    // The count includes the first value a subscription brings, even when that is "no value".
    // Waiting for one therefore means that the subscription has been answered.
    bool WaitForCount(size_t count) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, 10s, [&] { return seen.size() >= count; });
    }
    // Waits (generously) until the last value is `wanted`.
    bool WaitFor(const std::optional<std::string>& wanted) {
        std::unique_lock lock(mutex);
        // Looks at the newest value alone, so a value quickly followed by another may be missed.
        // Wait for the outcome of the last write, and check the ones between with Seen().
        return arrived.wait_for(lock, 10s, [&] { return !seen.empty() && seen.back() == wanted; });
    }
    // Returns a copy taken under the mutex, so the caller can walk through it while more values
    // arrive.
    std::vector<std::optional<std::string>> Seen() {
        std::lock_guard lock(mutex);
        return seen;
    }
};

const Core::Identity admin = Core::Identity::Admin();

using Writes = std::vector<std::pair<std::string, std::string>>;  // path, value

// What a subscriber on `watcher` sees while `writer` makes the writes: the first one's value is
// held up in the delivery, so that the others pile up meanwhile.
std::vector<std::optional<std::string>> SeenWhilePilingUp(Core::BackendCore& watcher, Core::BackendCore& writer,
                                                          const std::string& subscribed, const Writes& writes,
                                                          const std::optional<std::string>& firstSeen,
                                                          const std::optional<std::string>& lastSeen) {
    Values values;
    // firstSeen is the value as the subscriber gets it, not as it was written: a write of
    // {"coin":1,"x":1} reaches a subscriber of the coin as 1. It must not be empty, or nothing
    // would be held.
    values.holdAt = firstSeen;
    EXPECT_TRUE(watcher.Subscribe(admin, subscribed, values.Callback()).Ok());
    // The subscription's own first value has to be out of the way before the first write.
    // Otherwise that write could already be part of it and would not arrive as a change.
    EXPECT_TRUE(values.WaitForCount(1));
    EXPECT_TRUE(writer.Set(admin, writes.front().first, writes.front().second).Ok());
    EXPECT_TRUE(values.WaitHeld());
    // These are committed while the watcher's delivery stands still in the callback, so the
    // watcher has to hand out several finished versions after the release.
    for (size_t i = 1; i < writes.size(); ++i) EXPECT_TRUE(writer.Set(admin, writes[i].first, writes[i].second).Ok());
    values.Release();
    // lastSeen must not also occur between the first and the last value, or the wait could end too
    // early. If it never comes, the list is still returned, and the caller's comparison shows what
    // was missing.
    EXPECT_TRUE(values.WaitFor(lastSeen));
    return values.Seen();
}

// The extra text goes in as it is before the closing brace, so it must begin with a comma:
// Coins(1, ",\"x\":1") gives {"coin":1,"x":1}. Tests compare the whole text, so spacing and the
// order of keys count.
std::string Coins(int coin, const std::string& more = "") { return "{\"coin\":" + std::to_string(coin) + more + "}"; }

TEST_F(SharedDatabase, CoresOpeningANewDatabaseTogetherMakeItAndSeedItOnce) {
    Core::CoreOptions options = Options("opener");
    options.seedJson = R"({"database": {"Version": "2.0"}, "houseAccount": {"PlayerData": {"coin": 1}}})";
    options.houseAccountEmail = "house@example.com";
    // The four places exist before the threads start, and each thread fills only its own, so the
    // vector needs no lock.
    std::vector<std::unique_ptr<Core::BackendCore>> cores(4);
    std::vector<std::thread> threads;
    for (auto& core : cores) threads.emplace_back([&] { core = Open(options); });
    for (std::thread& thread : threads) thread.join();
    for (auto& core : cores) ASSERT_TRUE(core);
    // Values are kept as JSON text, so a string comes back with its quotes. What the seed holds
    // under "database" is read from the top of the tree.
    EXPECT_EQ(cores[0]->Get(admin, "Version").value, std::optional<std::string>("\"2.0\""));
    EXPECT_EQ(cores[3]->ListAccounts(admin).value.size(), 1u) << "one house account";
    // Had more than one opener recorded the schema, there would be more than one row here.
    EXPECT_EQ(database->Query("SELECT version FROM mv_schema").size(), 1u);
}

TEST_F(SharedDatabase, RefusesWhatItCannotUse) {
    struct Case {
        const char* name;
        const char* sql;
        const char* said;
    };
    for (const Case& c :
         {Case{"newer schema", "UPDATE mv_schema SET version = 99", "newer than this program's"},
          Case{"tables without their version", "DROP TABLE mv_schema", "holds tables of another program"}}) {
        SCOPED_TRACE(c.name);
        std::string error;
        // Each case spoils its database, so it gets a fresh one and leaves the fixture's alone.
        std::unique_ptr<PgTestDatabase> fresh = PgTestDatabase::Create(error);
        ASSERT_TRUE(fresh) << error;
        Core::CoreOptions options = Options("refused");
        options.postgresUrl = fresh->Url();
        {
            // The first opening makes the tables and must succeed. The block ends before the SQL
            // runs, so the core is closed by the time its tables are changed.
            Core::Result<std::unique_ptr<Core::BackendCore>> made = Core::BackendCore::Open(options);
            ASSERT_TRUE(made.Ok()) << made.error;
        }
        fresh->Query(c.sql);
        Core::Result<std::unique_ptr<Core::BackendCore>> refused = Core::BackendCore::Open(options);
        EXPECT_FALSE(refused.Ok());
        // The text is checked as well as the failure, so that a refusal for some other reason does
        // not pass for this one.
        EXPECT_NE(refused.error.find(c.said), std::string::npos) << refused.error;
    }
    Core::CoreOptions unreachable = Options("nowhere");
    // A host that begins with a slash names a directory for a local socket. This one does not
    // exist, so connecting fails without any server taking part.
    unreachable.postgresUrl = "host=/nonexistent port=1 user=mv password=hunter2 dbname=x connect_timeout=2";
    Core::Result<std::unique_ptr<Core::BackendCore>> failed = Core::BackendCore::Open(unreachable);
    EXPECT_FALSE(failed.Ok());
    EXPECT_NE(failed.error.find("cannot reach PostgreSQL"), std::string::npos) << failed.error;
    EXPECT_EQ(failed.error.find("hunter2"), std::string::npos) << "no password in messages: " << failed.error;
}

TEST_F(SharedDatabase, ASubscriberSeesAnotherCoresWritesInOrderAndEachOnce) {
    auto a = Open("a");
    auto b = Open("b");
    Values values;
    ASSERT_TRUE(a->Subscribe(admin, "PlayerData/p1", values.Callback()).Ok());
    // Waits for "no value" before the first write, so that all twenty versions have to come as
    // changes and none is taken in by the first read.
    ASSERT_TRUE(values.WaitFor(std::nullopt));
    for (int coin = 1; coin <= 20; ++coin) {
        ASSERT_TRUE(b->Set(admin, "PlayerData/p1", "{\"coin\":" + std::to_string(coin) + "}").Ok());
    }
    ASSERT_TRUE(values.WaitFor(std::optional<std::string>("{\"coin\":20}")));
    int last = 0;
    for (const auto& value : values.Seen()) {
        // Passes over the "no value" from before the first write, which has no coin to count.
        if (!value) continue;
        const int coin = Json::parse(*value)["coin"].get<int>();
        // Starting from 0, the coins must run 1, 2, 3 and so on. A lost version shows as 3 where 2
        // is expected, one delivered twice as 2 where 3 is expected.
        EXPECT_EQ(coin, last + 1) << "in commit order, each value once";
        last = coin;
    }
    // Removed elsewhere, and a write above the path.
    ASSERT_TRUE(b->Set(admin, "PlayerData/p1", "null").Ok());
    EXPECT_TRUE(values.WaitFor(std::nullopt));
    // The write names the parent, yet the subscriber gets only the part at its own path, and
    // without the spaces of the text that was written.
    ASSERT_TRUE(b->Set(admin, "PlayerData", R"({"p1": {"coin": 3}, "p2": {"coin": 4}})").Ok());
    EXPECT_TRUE(values.WaitFor(std::optional<std::string>("{\"coin\":3}")));
}

// Versions committed elsewhere while this core is still handing out an earlier one each reach
// the subscriber, in order: none was readable for less long than the subscriber may care.
TEST_F(SharedDatabase, VersionsThatPiledUpMeanwhileEachReachTheSubscriber) {
    // PostgreSQL takes notice payloads only below 8000 bytes, and the 9000 letters alone exceed
    // that. Such a version has to reach the other core by another way than the notice's text.
    const std::string pad = ",\"pad\":\"" + std::string(9000, 'x') + "\"";  // too long for a notice of its own
    // Long enough that a write below the record is logged beside it, short enough for a notice.
    const std::string logged = ",\"pad\":\"" + std::string(600, 'x') + "\"";
    struct Case {
        const char* what;
        std::string subscribed;
        Writes writes;
        std::vector<std::optional<std::string>> seen;  // after the first value (none)
    };
    // A write that leaves the subscribed value as it was brings nothing: the five writes around p2
    // give four values, because the second changes only x. A removal does count as a version, even
    // when the record is made again right after. A write below a record brings the whole record,
    // padding included.
    const std::vector<Case> cases = {
        {"a record written again and again",
         "PlayerData/p1",
         {{"PlayerData/p1", Coins(1)},
          {"PlayerData/p1", Coins(2)},
          {"PlayerData/p1", Coins(3)},
          {"PlayerData/p1", Coins(4)}},
         {Coins(1), Coins(2), Coins(3), Coins(4)}},
        {"a value below the record, changed or not by each write",
         "PlayerData/p2/coin",
         {{"PlayerData/p2", Coins(1, ",\"x\":1")},
          {"PlayerData/p2", Coins(1, ",\"x\":2")},
          {"PlayerData/p2", Coins(2)},
          {"PlayerData/p2/coin", "3"},
          {"PlayerData/p2", "null"}},
         {"1", "2", "3", std::nullopt}},
        {"records too long for a notice",
         "PlayerData/p3",
         {{"PlayerData/p3", Coins(1, pad)}, {"PlayerData/p3", Coins(2, pad)}, {"PlayerData/p3", Coins(3)}},
         {Coins(1, pad), Coins(2, pad), Coins(3)}},
        {"a value below a record, logged beside it, after whole writes",
         "PlayerData/p5",
         {{"PlayerData/p5", Coins(1, logged)}, {"PlayerData/p5", Coins(2, logged)}, {"PlayerData/p5/coin", "3"}},
         {Coins(1, logged), Coins(2, logged), Coins(3, logged)}},
        {"a record removed and made again",
         "PlayerData/p4",
         {{"PlayerData/p4", Coins(1)}, {"PlayerData/p4", "null"}, {"PlayerData/p4", Coins(2)}},
         {Coins(1), std::nullopt, Coins(2)}},
    };
    auto a = Open("a");
    auto b = Open("b");
    // The cases share both cores and the database, so each writes a player of its own. A path used
    // twice would not begin with "no value".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::optional<std::string>> expected{std::nullopt};
        expected.insert(expected.end(), c.seen.begin(), c.seen.end());
        // The first and last expected values also steer the run: delivery is held at the one, and
        // the wait ends at the other.
        EXPECT_EQ(SeenWhilePilingUp(*a, *b, c.subscribed, c.writes, c.seen.front(), c.seen.back()), expected);
    }
}

// A subscription made while the feed is busy elsewhere holds a value read at a moment the feed
// does not place: the versions the feed then brings are those after it, each of them.
TEST_F(SharedDatabase, ASubscriptionMadeWhileTheFeedIsBusyGetsEachVersionAfterItsFirstValue) {
    struct Case {
        const char* what;
        int writtenBefore;  // versions of the record committed before the subscription is made
        std::vector<std::optional<std::string>> seen;
    };
    const std::vector<Case> cases = {
        {"none yet", 0, {std::nullopt, Coins(1), Coins(2), Coins(3)}},
        {"one, which the feed has not handed out yet", 1, {Coins(1), Coins(2), Coins(3)}},
    };
    auto a = Open("a");
    auto b = Open("b");
    // Numbers the paths, so that the second case does not find the first one's records and
    // subscriptions on its own.
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string busy = "PlayerData/busy" + std::to_string(round);
        const std::string watched = "PlayerData/watched" + std::to_string(round++);
        // The feed's thread hands out a value elsewhere and is held there.
        Values elsewhere;
        // Holding a value of another record keeps the feed's thread busy without touching the
        // watched one.
        elsewhere.holdAt = Coins(1);
        ASSERT_TRUE(a->Subscribe(admin, busy, elsewhere.Callback()).Ok());
        ASSERT_TRUE(elsewhere.WaitForCount(1));
        ASSERT_TRUE(b->Set(admin, busy, Coins(1)).Ok());
        ASSERT_TRUE(elsewhere.WaitHeld());
        // Both loops share this counter, so three versions are written in either case. With
        // writtenBefore at 1, coin 1 comes before the subscription and coins 2 and 3 after it;
        // with 0 the first loop does nothing.
        int coin = 1;
        for (; coin <= c.writtenBefore; ++coin) ASSERT_TRUE(b->Set(admin, watched, Coins(coin)).Ok());
        // Its first value is read now, and handed out once the feed's thread is free.
        Values values;
        // In the second case coin 1 is already in the first value read here, while the feed still
        // has that version ahead of it. The expected list holds it once, so the feed's copy must
        // be left out.
        ASSERT_TRUE(a->Subscribe(admin, watched, values.Callback()).Ok());
        for (; coin <= 3; ++coin) ASSERT_TRUE(b->Set(admin, watched, Coins(coin)).Ok());
        elsewhere.Release();
        EXPECT_TRUE(values.WaitFor(Coins(3)));
        EXPECT_EQ(values.Seen(), c.seen);
    }
}

// A database whose notices carried only the rows' keys is brought up to date by the next
// server to open it.
TEST_F(SharedDatabase, ADatabaseWhoseNoticesCarriedOnlyKeysIsBroughtUpToDate) {
    // Opening and closing a core at once leaves a database with all its tables and no core
    // connected to it.
    Open("maker").reset();
    database->Query("DROP TABLE mv_node_values");
    // Puts back a trigger whose notice carries a version number and the path, but no value. From
    // such a notice a core cannot tell Coins(2) from Coins(3) once both are committed.
    database->Query(R"sql(CREATE OR REPLACE FUNCTION mv_node_written() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM pg_notify('mv_nodes', nextval('node_versions')::text || ' ' || NEW.path);
  RETURN NULL;
END $$)sql");
    // This opening has to replace the trigger and make the dropped table again. The test sees that
    // through the outcome: all three piled-up versions arrive.
    auto a = Open("a");
    auto b = Open("b");
    const Writes writes = {{"PlayerData/p1", Coins(1)}, {"PlayerData/p1", Coins(2)}, {"PlayerData/p1", Coins(3)}};
    EXPECT_EQ(SeenWhilePilingUp(*a, *b, "PlayerData/p1", writes, Coins(1), Coins(3)),
              (std::vector<std::optional<std::string>>{std::nullopt, Coins(1), Coins(2), Coins(3)}));
}

TEST_F(SharedDatabase, ALostConnectionIsMadeAgainAndTheSubscribersGetTheValueNow) {
    auto a = Open("a");
    auto b = Open("b");
    Values values;
    ASSERT_TRUE(a->Subscribe(admin, "Version", values.Callback()).Ok());
    ASSERT_TRUE(values.WaitFor(std::optional<std::string>("\"1.0\"")));
    // Returns only when the connections named "a" have ended, so the next write can be committed
    // while nobody listens for that core. The subscriber then depends on the value being read anew
    // after the reconnection.
    database->Disconnect("a");
    ASSERT_TRUE(b->Set(admin, "Version", "\"1.1\"").Ok());
    EXPECT_TRUE(values.WaitFor(std::optional<std::string>("\"1.1\"")));
    // The core's own connection is made again by its next request, which does not fail for it.
    const Core::Status written = a->Set(admin, "Version", "\"1.2\"");
    EXPECT_TRUE(written.Ok()) << written.error;
    EXPECT_EQ(b->Get(admin, "Version").value, std::optional<std::string>("\"1.2\""));
    // Cut off a second time, because the first request after the loss was a write before and is a
    // read now.
    database->Disconnect("a");
    const Core::Result<std::optional<std::string>> read = a->Get(admin, "Version");
    EXPECT_TRUE(read.Ok()) << read.error;
    EXPECT_EQ(read.value, std::optional<std::string>("\"1.2\""));
}

TEST_F(SharedDatabase, PushMessagesQueuedThroughOneCoreReachTheWatcherOnAnotherOnce) {
    auto a = Open("a");
    auto b = Open("b");
    Core::Result<Core::Session> player = a->CreateAccount("pushed@example.com", "secret-123");
    ASSERT_TRUE(player.Ok()) << player.error;
    const Core::Identity who = Core::Identity::User(player.value.user.id);
    Core::Result<std::string> token = a->RegisterInstallation(who, "phone-1");
    ASSERT_TRUE(token.Ok()) << token.error;
    Values messages;
    // Watching starts with no value of its own, unlike Subscribe: the expected list below holds
    // the two messages and nothing before them.
    ASSERT_TRUE(a->WatchPush(who, token.value, messages.Callback()).Ok());
    for (const char* message : {R"({"n":1})", R"({"n":2})"}) {
        ASSERT_TRUE(b->QueuePushMessage(admin, token.value, message).Ok());
    }
    ASSERT_TRUE(messages.WaitFor(std::optional<std::string>(R"({"n":2})")));
    // A message delivered twice would come after the one just waited for. Its absence cannot be
    // waited for, so the test gives it some time to show up.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(messages.Seen(), (std::vector<std::optional<std::string>>{R"({"n":1})", R"({"n":2})"}));
}

// The feed's handler runs on the store's own thread, where nobody can be answered: why it
// failed is said once per run of failures, and so is its recovery.
TEST_F(SharedDatabase, AFailingChangeHandlerIsSaidOnceAndItsRecoveryToo) {
    auto writer = Open("writer");
    Core::Result<std::unique_ptr<Core::PgStore>> store = Core::PgStore::Open(database->Url("watcher"));
    ASSERT_TRUE(store.Ok()) << store.error;
    // Guards lines and tries, which the store's thread changes while the test reads them.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
    int tries = 0;
    // Atomic because the test clears it without taking the mutex, while the handler may be reading
    // it.
    std::atomic<bool> failing{true};
    ASSERT_TRUE(store.value
                    ->WatchChanges(
                        [&](const Core::StoreChanges&) {
                            std::lock_guard lock(mutex);
                            ++tries;
                            changed.notify_all();
                            if (failing) return Core::Status::Fail("injected fault");
                            return Core::Status::Success();
                        },
                        [&](const std::string& line) {
                            std::lock_guard lock(mutex);
                            lines.push_back(line);
                            changed.notify_all();
                        })
                    .Ok());
    // The only write in this test after the watch begins. Each further call of the handler is
    // therefore the same change offered again, not a new one.
    ASSERT_TRUE(writer->Set(admin, "Version", "\"1.1\"").Ok());
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return tries >= 3; })) << "the handler is asked again";
        // Three failed tries and still one line: the report belongs to the run of failures, not to
        // each try.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("injected fault"), std::string::npos) << lines[0];
    }
    // Nothing is written after this, so the recovery has to come from the store's own next try.
    failing = false;
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return lines.size() == 2; }));
    EXPECT_NE(lines[1].find("handled again"), std::string::npos) << lines[1];
}

TEST_F(SharedDatabase, ReadThenWriteStepsHoldWhenTwoCoresTakeThemAtOnce) {
    auto a = Open("a");
    auto b = Open("b");
    Core::BackendCore* cores[] = {a.get(), b.get()};

    // The same e-mail signed up through both: one account.
    std::atomic<int> made{0};
    {
        std::vector<std::thread> threads;
        for (Core::BackendCore* core : cores) {
            // Ok() adds 1 for a sign-up that worked and 0 for one refused, so made counts the
            // accounts. The pointer is captured by value because the loop variable changes with
            // each round.
            threads.emplace_back([&, core] { made += core->CreateAccount("twice@example.com", "secret-123").Ok(); });
        }
        for (std::thread& thread : threads) thread.join();
    }
    EXPECT_EQ(made.load(), 1);

    // One refresh token renewed through both: each gets an id token of its own, and both work.
    Core::Result<Core::Session> session = a->SignIn("twice@example.com", "secret-123");
    ASSERT_TRUE(session.Ok()) << session.error;
    Core::Result<Core::Session> renewed[2];
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i) {
            threads.emplace_back([&, i] { renewed[i] = cores[i]->Refresh(session.value.refreshToken); });
        }
        for (std::thread& thread : threads) thread.join();
    }
    for (const Core::Result<Core::Session>& each : renewed) {
        ASSERT_TRUE(each.Ok()) << each.error;
        // Both tokens are checked through b, although one was issued by a, so a session has to be
        // known to every core on the database.
        EXPECT_TRUE(b->Authenticate(each.value.idToken).Ok());
    }
    EXPECT_NE(renewed[0].value.idToken, renewed[1].value.idToken);

    // Counting up with compare-and-set through both: every step counts.
    ASSERT_TRUE(a->Set(admin, "Counter", "0").Ok());
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    // Four threads, two on each core, so that steps collide within a core as well as between the
    // two.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            Core::BackendCore& core = *cores[t % 2];
            for (int step = 0; step < 25; ++step) {
                while (true) {
                    Core::Result<std::optional<std::string>> now = core.Get(admin, "Counter");
                    const int value = now.value ? std::stoi(*now.value) : 0;
                    // The tag ties the write to the value just read. If two threads read 7, one
                    // writes 8 and the other is refused, reads 8 and writes 9. Without the tag
                    // both would write 8 and a step would be lost.
                    Core::Result<std::string> set =
                        core.SetTagged(admin, "Counter", std::to_string(value + 1), Core::ETagOf(now.value));
                    if (set.Ok()) break;
                    // A mismatch is the expected outcome of a lost race and leads to another try.
                    // Any other error would repeat without end, so it is counted and the thread
                    // gives up.
                    if (set.error != Core::etagMismatch) {
                        ++failures;
                        return;
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(b->Get(admin, "Counter").value, std::optional<std::string>("100"));
    // Update's read-modify-write too.
    threads.clear();
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int step = 0; step < 25; ++step) {
                // There is no loop for lost races here: Update has to settle them itself, and any
                // failure it returns counts against the test. The hundred steps start from the 100
                // reached above and end at 200.
                Core::Result<std::string> updated =
                    cores[t % 2]->Update(admin, "Counter", [](const std::optional<std::string>& json) {
                        return Core::Result<std::string>::Of(std::to_string(std::stoi(json.value_or("0")) + 1));
                    });
                if (!updated.Ok()) ++failures;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(a->Get(admin, "Counter").value, std::optional<std::string>("200"));
}

TEST_F(SharedDatabase, WritesOfTheSameRecordsWaitForEachOther) {
    const auto schema = Open("maker");
    using Paths = std::vector<std::vector<std::string>>;
    struct Case {
        const char* name;
        Paths first;
        Paths second;
        bool waits;
    };
    // What is locked is the record, so a path to a value inside it meets the same lock. A whole
    // top-level name covers the records below it. The last case must wait and then succeed: two
    // groups locked in opposite orders could otherwise each hold what the other wants.
    for (const Case& c :
         {Case{"one record", {{"PlayerData", "x"}}, {{"PlayerData", "x", "coin"}}, true},
          Case{"other records", {{"PlayerData", "x"}}, {{"PlayerData", "y"}}, false},
          Case{"the whole top", {{"PlayerData"}}, {{"PlayerData", "y"}}, true},
          Case{"a group naming them in another order", {{"A", "x"}, {"B", "y"}}, {{"B", "y"}, {"A", "x"}}, true}}) {
        SCOPED_TRACE(c.name);
        // Two stores, so that each has a transaction of its own. Within a single one the second
        // lock would not have to wait for the first.
        Core::Result<std::unique_ptr<Core::PgStore>> one = Core::PgStore::Open(database->Url());
        Core::Result<std::unique_ptr<Core::PgStore>> two = Core::PgStore::Open(database->Url());
        ASSERT_TRUE(one.Ok() && two.Ok()) << one.error << two.error;
        ASSERT_TRUE(one.value->Begin().Ok());
        ASSERT_TRUE(one.value->LockForWrite(c.first).Ok());
        std::atomic<bool> locked{false};
        // Not atomic, because it is read only after the thread has been joined.
        Core::Status second;
        std::thread other([&] {
            // Leaving here keeps locked false, which the check after the join reports.
            if (!two.value->Begin().Ok()) return;
            second = two.value->LockForWrite(c.second);
            locked = true;
            two.value->Rollback();
        });
        std::this_thread::sleep_for(200ms);
        // After the pause the second store must have its lock if the records differ, and must
        // still be waiting if they overlap.
        EXPECT_EQ(locked.load(), !c.waits);
        // The end of the transaction is what frees the locks, so a waiting second store can go on
        // from here.
        ASSERT_TRUE(one.value->Commit().Ok());
        other.join();
        EXPECT_TRUE(locked.load());
        EXPECT_TRUE(second.Ok()) << second.error;
    }
}

TEST_F(SharedDatabase, FilesAreKeptInTheDatabaseForEveryCore) {
    auto a = Open("a");
    auto b = Open("b");
    Core::Result<Core::Session> player = a->CreateAccount("photographer@example.com", "secret-123");
    ASSERT_TRUE(player.Ok()) << player.error;
    const Core::Identity who = Core::Identity::User(player.value.user.id);
    std::string bytes(300000, '\0');
    // Since 7 and 256 share no factor, the bytes run through all 256 values. Zero bytes and
    // sequences that are not valid text must come back unchanged too.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 256);
    const std::string name = player.value.user.id + "1700000000.jpg";
    Core::Result<std::string> address = a->Upload(who, name, bytes);
    ASSERT_TRUE(address.Ok()) << address.error;
    // Skips the six characters of "token=" and takes the rest of the address as the token.
    const std::string token = address.value.substr(address.value.find("token=") + 6);
    Core::Result<std::string> read = b->Download(name, token);
    ASSERT_TRUE(read.Ok()) << read.error;
    EXPECT_EQ(read.value, bytes);
    EXPECT_FALSE(b->Download(name, "wrong").Ok());
}

TEST_F(SharedDatabase, FailedSignInsThroughEveryCoreCountTogether) {
    const int64_t now = 1700000000;  // one moment: no wait runs out while the test tries
    Core::CoreOptions options = Options("a");
    options.now = [now] { return now; };
    auto a = Open(options);
    // Only the connection differs from a's; the fixed clock is kept, because Open took a copy of
    // the options.
    options.postgresUrl = database->Url("b");
    auto b = Open(options);
    ASSERT_TRUE(a->CreateAccount("guessed@example.com", "secret-123").Ok());
    const std::string client = "203.0.113.7";
    // Five free failures in all, three through one server and two through the other.
    for (Core::BackendCore* core : {a.get(), a.get(), a.get(), b.get(), b.get()}) {
        Core::Result<Core::Session> guess = core->SignIn("guessed@example.com", "wrong-guess", client);
        ASSERT_FALSE(guess.Ok());
        // These five must fail as plain wrong passwords. The limit may not show before the sixth
        // try.
        EXPECT_EQ(guess.error.find("too many"), std::string::npos) << guess.error;
    }
    for (Core::BackendCore* core : {b.get(), a.get()}) {
        // Even the right password is refused now. Counted by each core alone there would be three
        // failures at a and two at b, both below the limit, and these sign-ins would go through.
        Core::Result<Core::Session> refused = core->SignIn("guessed@example.com", "secret-123", client);
        ASSERT_FALSE(refused.Ok());
        EXPECT_TRUE(refused.error.starts_with("too many failed sign-ins")) << refused.error;
    }
}

TEST_F(SharedDatabase, TheReviewersQueueHoldsWhatEveryCoreWrote) {
    auto a = Open("a");
    auto b = Open("b");
    const std::string record =
        R"({"lunch": {"allSubmissions": [{"time": 20, "pending": true}, {"time": 10, "pending": false}]},
            "dinner": {"allSubmissions": [{"time": 5, "pending": true}]}})";
    ASSERT_TRUE(a->Set(admin, "PlayerQuestData/ann", record).Ok());
    ASSERT_TRUE(
        a->Set(admin, "PlayerQuestData/bob", R"({"lunch": {"allSubmissions": [{"time": 7, "pending": true}]}})").Ok());
    const Core::Identity reviewer{"r1", false, true};
    const auto refs = [&](Core::BackendCore& core) {
        // Asks for the first page, with room for ten, which is more than the test ever has
        // pending.
        Core::Result<std::string> page = core.PendingReviews(reviewer, "", 10);
        EXPECT_TRUE(page.Ok()) << page.error;
        return page.Ok() ? Json::parse(page.value)["pending"].get<std::vector<std::string>>()
                         : std::vector<std::string>{};
    };
    // Ordered by time across players: 5, 7, then 20. The submission with time 10 is not pending
    // and is left out. A reference is made of the player, the meal and the place in the list of
    // submissions.
    EXPECT_EQ(refs(*b), (std::vector<std::string>{"ann/dinner/0", "bob/lunch/0", "ann/lunch/0"}));
    // Changing one value deep inside a record must take its entry out of the queue, just as
    // removing a whole record does on the next line.
    ASSERT_TRUE(b->Set(admin, "PlayerQuestData/ann/dinner/allSubmissions/0/pending", "false").Ok());
    ASSERT_TRUE(b->Set(admin, "PlayerQuestData/bob", "null").Ok());
    EXPECT_EQ(refs(*a), std::vector<std::string>{"ann/lunch/0"});
    // A part of the index gone by hand: the next server to open makes it again.
    database->Query("DROP TRIGGER pending_on_update ON nodes");
    // The entries go as well as the trigger, so a core that only restored the trigger would show
    // an empty queue.
    database->Query("DELETE FROM pending_submissions");
    auto c = Open("c");
    EXPECT_EQ(refs(*c), std::vector<std::string>{"ann/lunch/0"});
}

}  // namespace
