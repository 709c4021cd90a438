#include "cloud/ClientDatabase.h"

#include "engine/CompletionQueue.h"
#include "engine/Log.h"
#include "support/CloudFixture.h"

namespace {

using namespace TestSupport;
using Engine::LogLevel;

struct ClientDatabaseTest : CloudFixture {
    std::unique_ptr<Cloud::ClientDatabase> database;
    std::string userId;

    void SetUp() override {
        CloudFixture::SetUp();
        database = std::make_unique<Cloud::ClientDatabase>(*backend, runtime.Completions(), runtime.GetLog());
        userId = MakeAccount("ann@example.com");
        local->SignIn("ann@example.com", password, {});
        Settle();
        // Read first, as the game does: a write to a path never read keeps what it does not name.
        local->GetOnce("PlayerQuestData/" + userId, {});
        Settle();
        local->Set("PlayerQuestData/" + userId, R"({"firebase_anchor":"x"})");
        Settle();
    }

    void TearDown() override {
        // `heard` is declared after `database` and would be destroyed before it. Releasing the
        // database here drops it while the lists its handlers refer to still exist.
        database.reset();
        CloudFixture::TearDown();
    }

    // Subscribes and records what arrives: "absent", the JSON, or "error".
    std::vector<std::string>& Watch(const std::string& path) {
        // The number of earlier watches is part of the key, so two watches of one path get
        // separate lists, "P#0" and "P#1". A std::map keeps its elements in place when more are
        // added, which lets the handler hold `seen` by reference.
        auto& seen = heard[path + "#" + std::to_string(heard.size())];
        database->Subscribe(path, [&seen](const Cloud::ValueResult& r) {
            seen.push_back(!r.Ok() ? "error" : r.json ? *r.json : "absent");
        });
        return seen;
    }
    std::map<std::string, std::vector<std::string>> heard;
};

TEST_F(ClientDatabaseTest, OwnWriteIsDeliveredPrunedBeforeTheBackendAndItsEchoIsNotRepeated) {
    const std::string path = "PlayerQuestData/" + userId;
    std::vector<std::string>& seen = Watch(path);
    Settle();
    ASSERT_EQ(seen, std::vector<std::string>{R"({"firebase_anchor":"x"})"});

    database->Set(path, R"({"firebase_anchor":"y","lunch":{"allSubmissions":[]},"dinner":null})");
    runtime.Completions().RunPending();  // the frame after the write; the backend may not have run it yet
    ASSERT_EQ(seen.size(), 2u);
    // The empty array goes first, which leaves lunch empty and removes it too. The null dinner is
    // dropped as well, so the anchor alone remains.
    EXPECT_EQ(seen[1], R"({"firebase_anchor":"y"})");
    Settle();
    EXPECT_EQ(seen.size(), 2u) << "the backend's echo came through a second time";
    EXPECT_EQ(Stored(path), R"({"firebase_anchor":"y"})");
}

TEST_F(ClientDatabaseTest, APathThatHoldsNothingDeliversAbsentThenWhatIsWritten) {
    const std::string path = "PlayerDeviceToken/" + userId;
    std::vector<std::string>& seen = Watch(path);
    Settle();
    ASSERT_EQ(seen, std::vector<std::string>{"absent"});
    // The empty token is a value, not an empty container, and has to come through unpruned.
    database->Set(path, R"({"playerId":"p","token":""})");
    Settle();
    EXPECT_EQ(seen, (std::vector<std::string>{"absent", R"({"playerId":"p","token":""})"}));
}

TEST_F(ClientDatabaseTest, EachSubscriptionOfAPathDeliversOnItsOwn) {
    const std::string path = "PlayerQuestData/" + userId;
    std::vector<std::string>& first = Watch(path);
    Settle();
    std::vector<std::string>& second = Watch(path);
    // There is no Settle between the second watch and this write, so the second list starts with
    // "z", while the first already holds "x".
    database->Set(path, R"({"firebase_anchor":"z"})");
    Settle();
    EXPECT_EQ(first, (std::vector<std::string>{R"({"firebase_anchor":"x"})", R"({"firebase_anchor":"z"})"}));
    EXPECT_EQ(second, std::vector<std::string>{R"({"firebase_anchor":"z"})"});
    // Two watches of one path are not merged into one backend subscription.
    EXPECT_EQ(backend->subscribes[path], 2);
}

TEST_F(ClientDatabaseTest, AnUnsubscribedPathHearsNothingMoreNotEvenWhatWasOnItsWay) {
    const std::string path = "PlayerQuestData/" + userId;
    std::vector<std::string>& seen = Watch(path);
    const Cloud::ClientDatabase::SubscriptionId kept = database->Subscribe(path, [](const Cloud::ValueResult&) {});
    database->Unsubscribe(database->Subscribe(path, [&](const Cloud::ValueResult&) { seen.push_back("ended one"); }));
    Settle();
    database->Set(path, R"({"firebase_anchor":"y"})");
    database->Unsubscribe(kept);
    database->Unsubscribe(kept);  // twice: nothing more happens
    Settle();
    EXPECT_EQ(seen, (std::vector<std::string>{R"({"firebase_anchor":"x"})", R"({"firebase_anchor":"y"})"}));
}

// Bo may read the public part of his friend Ann's record; Ann's own write, still on its way
// when the account changed, is never what his subscription shows.
TEST_F(ClientDatabaseTest, AnotherAccountNeverSeesThisOnesUnconfirmedWrite) {
    const std::string bo = MakeAccount("bo@example.com", "", {userId});
    local->SignIn("ann@example.com", password, {});
    Settle();
    const std::string path = "PlayerData/" + userId;
    database->Set(path, R"({"coin":5,"energy":9,"playerId":"ann"})");
    local->SignOut();
    std::vector<std::string>& seen = Watch(path);
    local->SignIn("bo@example.com", password, {});
    Settle();
    database->SignedIn(bo);
    Settle();
    ASSERT_FALSE(seen.empty());
    for (const std::string& value : seen) EXPECT_EQ(value.find("energy"), std::string::npos) << value;
    EXPECT_NE(seen.back().find(R"("coin":5,)"), std::string::npos)
        << "Bo does not see the stored record: " << seen.back();
}

TEST_F(ClientDatabaseTest, ARefusedWriteIsLoggedOnceAndNotRetried) {
    // Making Bob's account ends with a sign-out, so Ann has to sign in again before she tries his
    // path.
    const std::string other = MakeAccount("bob@example.com");
    local->SignIn("ann@example.com", password, {});
    Settle();
    const std::string path = "PlayerQuestData/" + other;
    database->Set(path, R"({"firebase_anchor":"mine now"})");
    Settle();
    // A second round gives a retry the time to show up in the count below.
    Settle();
    EXPECT_EQ(backend->SetsTo(path), 1);
    EXPECT_TRUE(logs.ContainsPart(LogLevel::Error, "write to " + path + " refused: ")) << "no error line";
}

TEST_F(ClientDatabaseTest, RefusedReadsQueriesAndSubscriptionsReportTheirErrors) {
    const std::string other = MakeAccount("bob@example.com");
    local->SignIn("ann@example.com", password, {});
    Settle();
    std::optional<Cloud::ValueResult> read;
    database->GetOnce("PlayerData/" + other, [&](const Cloud::ValueResult& r) { read = r; });
    std::optional<Cloud::KeysResult> keys;
    database->QueryChildKeysEqual("PlayerQuestData", "firebase_anchor", "",
                                  [&](const Cloud::KeysResult& r) { keys = r; });
    std::vector<std::string>& seen = Watch("PlayerData/" + other);
    Settle();
    ASSERT_TRUE(read && keys);
    EXPECT_FALSE(read->Ok());
    EXPECT_FALSE(keys->Ok());
    EXPECT_TRUE(logs.ContainsPart(LogLevel::Error, "read of PlayerData/" + other + " refused: "));
    EXPECT_TRUE(logs.ContainsPart(LogLevel::Error, "query of PlayerQuestData refused: "));
    // The subscriber logs its own error (FirebaseUtils::HandleValueChanged).
    EXPECT_EQ(seen, std::vector<std::string>{"error"});
}

TEST(ClientDatabasePrune, DropsEmptyValuesAsTheBackendStoresThem) {
    struct Case {
        std::string json;
        std::optional<std::string> pruned;
    };
    // Emptiness spreads upwards: c's empty array leaves b empty, then a, until nothing remains and
    // the result is none. Array positions are kept, so an empty element before a value turns into
    // null, while empty ones at the end are cut. An empty string and 0 are values and stay. Text
    // that does not parse gives none, like null.
    const std::vector<Case> cases = {
        {R"({"a":[],"b":{},"c":null,"d":1})", R"({"d":1})"},
        {R"({"a":{"b":{"c":[]}}})", std::nullopt},
        {R"([{},1])", R"([null,1])"},
        {R"([1,{},null])", R"([1])"},
        {R"("")", R"("")"},
        {R"(0)", R"(0)"},
        {R"(null)", std::nullopt},
        {R"({"a")", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Cloud::ClientDatabase::PruneJson(c.json), c.pruned) << c.json;
}

}  // namespace

namespace {

using namespace TestSupport;

using ListenerTest = CloudFixture;

TEST_F(ListenerTest, ARefusedSubscriptionIsLoggedAndNeverReachesItsHandler) {
    const std::string bob = MakeAccount("bob@example.com");
    MakeAccount("ann@example.com");
    local->SignIn("ann@example.com", password, {});
    Settle();
    int handled = 0;
    FirebaseUtils::SetListener("PlayerData", bob,
                               [&](const std::string&, const std::optional<std::string>&) { ++handled; });
    Settle();
    EXPECT_EQ(handled, 0);
    EXPECT_TRUE(Logged(Engine::LogLevel::Info, "listening PlayerData " + bob));
    EXPECT_TRUE(Logged(Engine::LogLevel::Info, "value changed " + bob));
    EXPECT_TRUE(logs.ContainsPart(Engine::LogLevel::Error, "permission"));

    // A key that could reach another path is refused before the backend sees it.
    FirebaseUtils::SetListener("PlayerData", bob + "/coin", {});
    FirebaseUtils::Write("PlayerData", "", PlayerData{});
    EXPECT_EQ(backend->subscribes.count("PlayerData/" + bob + "/coin"), 0u);
    EXPECT_TRUE(backend->sets.empty());
}

}  // namespace
