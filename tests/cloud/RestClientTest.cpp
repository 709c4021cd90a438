// The REST protocol's client over a link the test answers by hand: what it sends, and what
// it does with answers no real server gives on cue.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "cloud/RestClient.h"

namespace {

using namespace Cloud;
using std::chrono::milliseconds;

// Stands in for the network without calling anything back by itself: requests and timers pile up
// until the test takes or runs them. That lets a test put events in an exact order, such as a
// stream's value between a patch and its answer.
struct HandLink : HttpLink {
    struct Sent {
        Id id;
        HttpCall call;
        Done done;
        Bytes onBytes;  // set for streams
    };
    // Plain requests and streams share one queue in sending order, so a test that takes a request
    // also checks what was sent first. An empty onBytes marks a plain request.
    std::deque<Sent> sent;
    // Sorted by delay, and a multimap because several timers may have the same one. No clock runs
    // here: a delay just decides whether RunTimers picks the task up.
    std::multimap<milliseconds, Task> timers;
    Id nextId = 1;

    Id Send(HttpCall call, Done done) override {
        sent.push_back({nextId, std::move(call), std::move(done), {}});
        return nextId++;
    }
    Id Open(HttpCall call, Bytes onBytes, Done done, milliseconds) override {
        sent.push_back({nextId, std::move(call), std::move(done), std::move(onBytes)});
        return nextId++;
    }
    void Cancel(Id id) override {
        // A cancelled request goes without its done being called. One the test has already taken
        // is no longer in here, so cancelling it changes nothing and the test can still call its
        // callbacks.
        std::erase_if(sent, [id](const Sent& s) { return s.id == id; });
    }
    void After(milliseconds delay, Task task) override { timers.emplace(delay, std::move(task)); }

    // The oldest request not yet answered; the test answers it.
    Sent Take() {
        EXPECT_FALSE(sent.empty()) << "nothing was sent";
        Sent first = std::move(sent.front());
        sent.pop_front();
        return first;
    }
    // Runs the timers set for a minute or less (retries; not the session's renewal).
    void RunTimers() {
        // The due tasks are moved out before the first one runs, because a task may set a new
        // timer. That one then waits for the next RunTimers, so a retry that keeps failing cannot
        // loop here.
        std::vector<Task> due;
        // The timers are in order of delay, so the loop can stop at the first one over a minute.
        for (auto it = timers.begin(); it != timers.end() && it->first <= std::chrono::minutes(1);) {
            due.push_back(std::move(it->second));
            it = timers.erase(it);
        }
        for (Task& task : due) task();
    }
};

// An answer that did arrive: the second field, the link's own error, stays empty. Tests of a lost
// answer build HttpAnswer themselves with status 0 and that text set.
HttpAnswer Answer(int status, std::string body, std::string etag = "") {
    return HttpAnswer{status, "", std::move(body), std::move(etag)};
}

struct RestClientTest : testing::Test {
    Engine::CompletionQueue queue;
    Engine::Log log;
    HandLink link;
    // Declared last, so the queue, log and link it is given are built before it and destroyed
    // after it.
    RestClient client{RestClientOptions{"http://127.0.0.1:1", {}, "bucket"}, queue, log, link, {}};

    // Signs in as ann, which makes PlayerData/ann the account's own record in these tests. The
    // session lasts 3600 seconds, so that its renewal lies beyond the minute RunTimers covers.
    void SignIn() {
        client.SignIn("ann@example.com", "secret-1", {});
        link.Take().done(Answer(200, R"({"localId":"ann","idToken":"t1","refreshToken":"r1","expiresIn":"3600"})"));
        queue.RunPending();
    }
};

// A list that grew cannot go as a patch: these writes take the merging way.
TEST_F(RestClientTest, AWriteThatKeepsMeetingNewerValuesGivesUpWithAnError) {
    SignIn();
    std::string error = "not answered";
    client.Write("PlayerData/ann", R"({"f":[1,2]})", JsonText(R"({"f":[1]})"),
                 [&](const BackendStatus& status) { error = status.error; });
    link.Take().done(Answer(200, R"({"f":[1]})", "tag0"));  // the value now
    // Sixteen refused puts are the limit; after the last one the completion gets the error. The
    // loop has to change together with the client's limit.
    for (int round = 1; round <= 16; ++round) {
        const HandLink::Sent put = link.Take();
        ASSERT_EQ(put.call.method, "PUT") << "round " << round;
        // A 412 carries the value now and its tag, so the client merges and puts again without
        // another read. Round 1 answers [11] under tag1, round 16 answers [26] under tag16.
        put.done(Answer(412, R"({"f":[)" + std::to_string(10 + round) + "]}", "tag" + std::to_string(round)));
    }
    queue.RunPending();
    EXPECT_EQ(error, "the value at PlayerData/ann kept changing while it was written; the write was not made");
    // A write given up no longer counts as unsent, so it is not left waiting for a retry.
    EXPECT_EQ(client.UnsentWrites(), 0u);
}

TEST_F(RestClientTest, AWriteTheServerCannotTakeNowWaitsAndIsSentAgain) {
    SignIn();
    std::string error = "not answered";
    client.Write("PlayerData/ann", R"({"coin":2})", std::nullopt,
                 [&](const BackendStatus& status) { error = status.error; });
    // With no base known the write starts with a read, and it is this read that gets the 503.
    link.Take().done(Answer(503, R"({"error":"busy"})"));
    queue.RunPending();
    EXPECT_EQ(error, "not answered") << "a server fault is no answer to the write";
    // The write is kept while its completion stays uncalled; the game hears of it once, when the
    // outcome is known.
    EXPECT_EQ(client.UnsentWrites(), 1u);
    EXPECT_TRUE(link.sent.empty()) << "nothing is sent before the pause";

    link.RunTimers();
    // The retry starts over from the read. With nothing stored there is nothing to merge with, so
    // the put carries the game's value as it is.
    link.Take().done(Answer(200, "null", "tag0"));  // the value now: nothing yet
    const HandLink::Sent put = link.Take();
    EXPECT_EQ(put.call.body, R"({"coin":2})");
    put.done(Answer(200, R"({"coin":2})", "tag1"));
    queue.RunPending();
    EXPECT_EQ(error, "");
    EXPECT_EQ(client.UnsentWrites(), 0u);
}

TEST_F(RestClientTest, AWriteWhoseAnswerWasLostIsNotMadeTwice) {
    SignIn();
    std::string error = "not answered";
    client.Write("PlayerData/ann", R"({"f":[1,2]})", JsonText(R"({"f":[1]})"),
                 [&](const BackendStatus& status) { error = status.error; });
    link.Take().done(Answer(200, R"({"f":[1]})", "tag0"));
    const HandLink::Sent first = link.Take();
    // The header is kept whole, id included, to compare it with the one on the second put.
    const auto writeId = std::find_if(first.call.headers.begin(), first.call.headers.end(),
                                      [](const std::string& header) { return header.starts_with("X-Write-Id: "); });
    ASSERT_NE(writeId, first.call.headers.end());
    ASSERT_GT(writeId->size(), std::string("X-Write-Id: ").size());
    // Status 0 means that no HTTP answer came, which leaves open whether the server stored the
    // value.
    first.done(HttpAnswer{0, "the connection was reset", "", ""});  // the server did it, the answer was lost

    link.RunTimers();
    const HandLink::Sent again = link.Take();
    EXPECT_EQ(again.call.body, R"({"f":[1,2]})");
    EXPECT_NE(std::find(again.call.headers.begin(), again.call.headers.end(), *writeId), again.call.headers.end())
        << "sent again under the same write id";
    // The first put replaced tag0, so the second one fails its condition. The value that comes
    // back equals the one sent, which the client must take as success: merging the step from [1]
    // to [1,2] again would add a second 2.
    again.done(Answer(412, R"({"f":[1,2]})", "tag1"));  // what the first one stored
    queue.RunPending();
    EXPECT_EQ(error, "");
    EXPECT_TRUE(link.sent.empty()) << "not merged into [1,2,2]";
}

// Compares the start of the header, case included. The test of the merging way pins the spelling
// if-match, on which the check that a patch lacks it depends.
bool HasHeader(const HttpCall& call, const std::string& start) {
    return std::any_of(call.headers.begin(), call.headers.end(),
                       [&](const std::string& header) { return header.starts_with(start); });
}

// A save of the player's own record sends only its changes, in one silent PATCH that needs no
// read first; a subscription of the path shows the write before its completion.
TEST_F(RestClientTest, ASaveSendsItsChangesAsOneSilentPatch) {
    SignIn();
    std::vector<std::string> seen;
    const auto id = client.desk.Open("PlayerData/ann",
                                     [&](const ValueResult& result) { seen.push_back(result.json.value_or("none")); });
    client.Subscribe(id, "PlayerData/ann");
    link.Take().onBytes(
        "event: put\ndata: {\"path\":\"/\",\"data\":"
        "{\"coin\":1000,\"name\":\"a\",\"areas\":[{\"level\":1},{\"level\":1}]}}\n\n");
    queue.RunPending();
    ASSERT_EQ(seen.size(), 1u);

    // The value seen first is the base the changes are counted from. Coin goes from 1000 to 1050
    // and is sent as an increment of 50; the second area's level goes from 1 to 2 and is sent as
    // an increment of 1 under its index. The name is no number and is sent as the new value.
    client.Write("PlayerData/ann", R"({"areas":[{"level":1},{"level":2}],"coin":1050,"name":"b"})", JsonText(seen[0]),
                 [&](const BackendStatus& status) { seen.push_back("done: " + status.error); });
    const HandLink::Sent patch = link.Take();
    EXPECT_EQ(patch.call.method, "PATCH");
    EXPECT_TRUE(patch.call.url.ends_with("/PlayerData/ann.json?print=silent")) << patch.call.url;
    // Compared as parsed JSON, so the order of the keys in the body does not matter.
    EXPECT_EQ(nlohmann::json::parse(patch.call.body.value_or("null")),
              nlohmann::json::parse(R"({"areas/1/level":{".sv":{"increment":1}},"coin":{".sv":{"increment":50}},)"
                                    R"("name":"b"})"));
    EXPECT_FALSE(HasHeader(patch.call, "if-match")) << "a patch is not conditional";
    EXPECT_FALSE(HasHeader(patch.call, "X-Write-Id"));
    // A silent patch is answered without a body, so the value shown to the subscriber has to come
    // from the write itself.
    patch.done(Answer(204, ""));
    queue.RunPending();
    EXPECT_EQ(seen, (std::vector<std::string>{seen[0], R"({"areas":[{"level":1},{"level":2}],"coin":1050,"name":"b"})",
                                              "done: "}));
    EXPECT_TRUE(link.sent.empty()) << "nothing but the patch was sent";
}

// A stream's first value may come after a patch left and still be from before it was stored.
// Counted from that value, the game's next save (here the same cap of the energy, made again
// on seeing 30) would make the patch's change a second time: 30 - 20 - 20. The stream starts
// again once the patch is in.
TEST_F(RestClientTest, AValueStreamedWhileAPatchIsOnItsWayIsNotTakenForWhatItStored) {
    SignIn();
    const std::string path = "PlayerData/ann";
    const auto id = client.desk.Open(path, [](const ValueResult&) {});
    client.Subscribe(id, path);
    HandLink::Sent stream = link.Take();
    // Hands the desk a value as if it had been read, so the game has seen 30 before the stream has
    // sent anything.
    client.desk.Read(path, ValueResult{"", JsonText(R"({"energy":30})")}, {});

    // Take pairs the game's new value with the base it was made from. Here that is 10 over 30,
    // which goes out as a change of -20.
    std::optional<DeliveryDesk::NewWrite> cap = client.desk.Take(path, R"({"energy":10})");
    ASSERT_TRUE(cap);
    client.Write(path, cap->value, cap->base, {});
    const HandLink::Sent patch = link.Take();
    ASSERT_EQ(patch.call.method, "PATCH");
    // The late first value: it arrives after the patch was sent but still shows the record from
    // before it.
    stream.onBytes("event: put\ndata: {\"path\":\"/\",\"data\":{\"energy\":30}}\n\n");
    queue.RunPending();
    patch.done(Answer(204, ""));
    queue.RunPending();

    // The game caps the energy at 10 once more. Were the base still 30, this save would take off
    // another 20 and leave -10; with 10 as the base there is no change left to make.
    std::optional<DeliveryDesk::NewWrite> again = client.desk.Take(path, R"({"energy":10})");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->base, std::optional<JsonText>(JsonText(R"({"energy":10})")))
        << "the next save counts from what the patch stored";
    const HandLink::Sent reopened = link.Take();
    EXPECT_TRUE(reopened.onBytes) << "the stream starts again once the patch is in";
}

// A value another writer stored while a patch was on its way (a reviewer's reply) is what the
// game keeps seeing once the patch is answered.
TEST_F(RestClientTest, AValueStreamedWhileAPatchIsOnItsWayStaysShown) {
    SignIn();
    const std::string path = "PlayerQuestData/ann";
    std::vector<std::string> seen;
    const auto id =
        client.desk.Open(path, [&](const ValueResult& result) { seen.push_back(result.json.value_or("none")); });
    client.Subscribe(id, path);
    HandLink::Sent stream = link.Take();
    stream.onBytes("event: put\ndata: {\"path\":\"/\",\"data\":{\"seen\":1}}\n\n");
    queue.RunPending();

    std::optional<DeliveryDesk::NewWrite> save = client.desk.Take(path, R"({"seen":2})");
    ASSERT_TRUE(save);
    client.Write(path, save->value, save->base, {});
    const HandLink::Sent patch = link.Take();
    ASSERT_EQ(patch.call.method, "PATCH");
    // A put below the root changes that one child of the streamed value, so the stream now holds
    // the reply beside the old seen.
    stream.onBytes("event: put\ndata: {\"path\":\"/reply\",\"data\":\"well done\"}\n\n");
    queue.RunPending();
    patch.done(Answer(204, ""));
    queue.RunPending();
    ASSERT_FALSE(seen.empty());
    // Here seen is 1 and not 2 because this stream has not sent the patch's own change. What
    // counts is that the answer does not bring back the saved value, which has no reply in it.
    EXPECT_EQ(seen.back(), R"({"reply":"well done","seen":1})") << "the reply is not hidden by the patch's answer";
}

TEST_F(RestClientTest, WritesAPatchCannotSayTakeTheMergingWay) {
    struct Case {
        const char* what;
        const char* path;
        const char* value;
        // Empty means that no base is known, which differs from a base known to hold no value:
        // JsonText can itself be empty.
        std::optional<JsonText> base;
    };
    SignIn();
    for (const Case& c :
         {Case{"a raid hit on a friend's record", "PlayerData/bob", R"({"shield":0})", JsonText(R"({"shield":1})")},
          Case{"a list that grew", "PlayerData/ann", R"({"f":[1,2]})", JsonText(R"({"f":[1]})")},
          Case{"no base known", "PlayerData/ann", R"({"coin":2})", std::nullopt}}) {
        SCOPED_TRACE(c.what);
        client.Write(c.path, c.value, c.base, {});
        const HandLink::Sent read = link.Take();
        EXPECT_EQ(read.call.method, "GET");
        // The read is answered with the base, as if nobody else had written, so the merge has no
        // foreign change to take in. The two value_or calls open the outer and the inner optional
        // in turn; the case without a base reads null.
        read.done(Answer(200, c.base.value_or("null").value_or("null"), "tag0"));
        const HandLink::Sent put = link.Take();
        EXPECT_EQ(put.call.method, "PUT");
        // The tag from the read comes back as the put's condition, so a value stored between the
        // two would be refused with 412 and not overwritten.
        EXPECT_TRUE(HasHeader(put.call, "if-match: tag0"));
        put.done(Answer(200, c.value, "tag1"));
        queue.RunPending();
        EXPECT_EQ(client.UnsentWrites(), 0u);
    }
}

// A patch's answer was lost: the value now tells whether it was done, and a patch not done
// is merged from the value now, never sent blind a second time.
TEST_F(RestClientTest, APatchWhoseAnswerWasLostIsNotMadeTwice) {
    struct Case {
        const char* what;
        const char* now;
        bool mergedAgain;
    };
    // Both start from coin 10 and name a. In the first, the value now equals what the patch was to
    // make; in the second, another device has added two coins and the patch's changes are absent.
    for (const Case& c :
         {Case{"done", R"({"coin":15,"name":"b"})", false}, Case{"not done", R"({"coin":12,"name":"a"})", true}}) {
        SCOPED_TRACE(c.what);
        SignIn();
        std::string error = "not answered";
        client.Write("PlayerData/ann", R"({"coin":15,"name":"b"})", JsonText(R"({"coin":10,"name":"a"})"),
                     [&](const BackendStatus& status) { error = status.error; });
        const HandLink::Sent first = link.Take();
        ASSERT_EQ(first.call.method, "PATCH");
        first.done(HttpAnswer{0, "the connection was reset", "", ""});
        ASSERT_EQ(client.UnsentWrites(), 1u);

        link.RunTimers();
        // The retry of a patch in doubt begins with a read, not with the same patch: its increment
        // of 5 would count twice if the first had been stored.
        const HandLink::Sent read = link.Take();
        ASSERT_EQ(read.call.method, "GET");
        read.done(Answer(200, c.now, "tag0"));
        if (c.mergedAgain) {
            const HandLink::Sent put = link.Take();
            EXPECT_EQ(put.call.method, "PUT");
            // The patch's change is added to the value now: 12 + (15 - 10) = 17. Putting the
            // wanted 15 would lose the other device's coins.
            EXPECT_EQ(nlohmann::json::parse(put.call.body.value_or("null")),
                      (nlohmann::json{{"coin", 17}, {"name", "b"}}))
                << "the other device's two coins and this one's five";
            put.done(Answer(200, put.call.body.value_or(""), "tag1"));
        }
        queue.RunPending();
        EXPECT_EQ(error, "");
        // For the patch found done this shows that the read alone settled it and no put followed.
        EXPECT_TRUE(link.sent.empty());
        EXPECT_EQ(client.UnsentWrites(), 0u);
    }
}

TEST_F(RestClientTest, AStreamTheServerCancelsEndsItsSubscriptionWithOneError) {
    SignIn();
    std::vector<ValueResult> results;
    const auto id = client.desk.Open("PlayerData/bob", [&](const ValueResult& result) { results.push_back(result); });
    client.Subscribe(id, "PlayerData/bob");
    HandLink::Sent stream = link.Take();
    // Both events come in one piece of bytes, parted by the blank line that ends an event. The
    // value must still be delivered before the error.
    stream.onBytes("event: put\ndata: {\"path\":\"/\",\"data\":{\"coin\":3}}\n\nevent: cancel\ndata: null\n\n");
    queue.RunPending();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].json, JsonText(R"({"coin":3})"));
    EXPECT_EQ(results[1].error, "the backend no longer lets this account read PlayerData/bob");
    link.RunTimers();
    EXPECT_TRUE(link.sent.empty()) << "an ended stream is not opened again";
}

TEST_F(RestClientTest, SubscriptionsBeyondTheStreamsLimitAreReadByPollsUntilAStreamCloses) {
    // A client of its own on the same queue and link; the fixture's client is not signed in here
    // and stays idle. The options are given by position, and the lone 1 is the limit on open
    // streams.
    RestClient limited{RestClientOptions{"http://127.0.0.1:1",
                                         {},
                                         "bucket",
                                         "rest",
                                         milliseconds(30000),
                                         milliseconds(30000),
                                         milliseconds(250),
                                         milliseconds(30000),
                                         1,
                                         milliseconds(5000)},
                       queue,
                       log,
                       link,
                       {}};
    std::vector<JsonText> first, second;
    const auto a = limited.desk.Open("A", [&](const ValueResult& result) { first.push_back(result.json); });
    const auto b = limited.desk.Open("B", [&](const ValueResult& result) { second.push_back(result.json); });
    limited.Subscribe(a, "A");
    limited.Subscribe(b, "B");
    const HandLink::Sent stream = link.Take();
    ASSERT_TRUE(stream.onBytes) << "the first is a stream";
    const HandLink::Sent poll = link.Take();
    ASSERT_FALSE(poll.onBytes) << "the second, beyond the limit, is read";
    poll.done(Answer(200, "7"));
    // Polls repeat by timer, so running the timers brings on the next read of B.
    link.RunTimers();
    link.Take().done(Answer(200, "7"));  // read again: the same value is not delivered twice
    queue.RunPending();
    EXPECT_EQ(second, (std::vector<JsonText>{"7"}));

    limited.Unsubscribe(a);
    // The polled subscription moves to the free stream when its timer comes round, so the timers
    // are run before the new request is taken.
    link.RunTimers();
    const HandLink::Sent promoted = link.Take();
    EXPECT_TRUE(promoted.onBytes) << "once the stream closed, the polled one takes its place";
    EXPECT_NE(promoted.call.url.find("/B.json"), std::string::npos);
}

// A friend's record may be read only once the friends list naming them is stored: a
// subscription made while the account's own write is on its way is read after it.
TEST_F(RestClientTest, ASubscriptionMadeWhileAWriteIsOnItsWayIsReadOnceTheWriteIsAnswered) {
    SignIn();
    // No base is given, so the write takes two steps, a read and then a put, and the subscription
    // below is made before the first is answered.
    client.Write("PlayerData/ann", R"({"friends":[{"playerId":"bob"}]})", std::nullopt, {});
    std::vector<ValueResult> results;
    const auto id = client.desk.Open("PlayerData/bob", [&](const ValueResult& result) { results.push_back(result); });
    client.Subscribe(id, "PlayerData/bob");
    link.Take().done(Answer(200, "null", "tag0"));  // the write's read of the value now
    // One request waits, the put: the subscription has sent nothing yet, although the write's read
    // has been answered.
    ASSERT_EQ(link.sent.size(), 1u);
    const HandLink::Sent put = link.Take();
    ASSERT_EQ(put.call.method, "PUT") << "the friend's record is not read before the write is answered";
    put.done(Answer(200, R"({"friends":[{"playerId":"bob"}]})", "tag1"));
    // The put's answer releases the held subscription directly; no timer has to run.
    const HandLink::Sent stream = link.Take();
    EXPECT_NE(stream.call.url.find("/PlayerData/bob.json"), std::string::npos);
    stream.onBytes("event: put\ndata: {\"path\":\"/\",\"data\":{\"coin\":3}}\n\n");
    queue.RunPending();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].json, JsonText(R"({"coin":3})"));
}

}  // namespace
