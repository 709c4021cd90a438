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

struct HandLink : HttpLink {
    struct Sent {
        Id id;
        HttpCall call;
        Done done;
        Bytes onBytes;  // set for streams
    };
    std::deque<Sent> sent;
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
        std::vector<Task> due;
        for (auto it = timers.begin(); it != timers.end() && it->first <= std::chrono::minutes(1);) {
            due.push_back(std::move(it->second));
            it = timers.erase(it);
        }
        for (Task& task : due) task();
    }
};

HttpAnswer Answer(int status, std::string body, std::string etag = "") {
    return HttpAnswer{status, "", std::move(body), std::move(etag)};
}

struct RestClientTest : testing::Test {
    Engine::CompletionQueue queue;
    Engine::Log log;
    HandLink link;
    RestClient client{RestClientOptions{"http://127.0.0.1:1", {}, "bucket"}, queue, log, link, {}};

    void SignIn() {
        client.SignIn("ann@example.com", "secret-1", {});
        link.Take().done(Answer(200, R"({"localId":"ann","idToken":"t1","refreshToken":"r1","expiresIn":"3600"})"));
        queue.RunPending();
    }
};

TEST_F(RestClientTest, AWriteThatKeepsMeetingNewerValuesGivesUpWithAnError) {
    SignIn();
    std::string error = "not answered";
    client.Write("PlayerData/ann", R"({"coin":2})", JsonText(R"({"coin":1})"),
                 [&](const BackendStatus& status) { error = status.error; });
    link.Take().done(Answer(200, R"({"coin":1})", "tag0"));  // the value now
    for (int round = 1; round <= 16; ++round) {
        const HandLink::Sent put = link.Take();
        ASSERT_EQ(put.call.method, "PUT") << "round " << round;
        put.done(Answer(412, R"({"coin":)" + std::to_string(10 + round) + "}", "tag" + std::to_string(round)));
    }
    queue.RunPending();
    EXPECT_EQ(error, "the value at PlayerData/ann kept changing while it was written; the write was not made");
    EXPECT_EQ(client.UnsentWrites(), 0u);
}

TEST_F(RestClientTest, AWriteTheServerCannotTakeNowWaitsAndIsSentAgain) {
    SignIn();
    std::string error = "not answered";
    client.Write("PlayerData/ann", R"({"coin":2})", std::nullopt,
                 [&](const BackendStatus& status) { error = status.error; });
    link.Take().done(Answer(503, R"({"error":"busy"})"));
    queue.RunPending();
    EXPECT_EQ(error, "not answered") << "a server fault is no answer to the write";
    EXPECT_EQ(client.UnsentWrites(), 1u);
    EXPECT_TRUE(link.sent.empty()) << "nothing is sent before the pause";

    link.RunTimers();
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
    client.Write("PlayerData/ann", R"({"coin":2})", JsonText(R"({"coin":1})"),
                 [&](const BackendStatus& status) { error = status.error; });
    link.Take().done(Answer(200, R"({"coin":1})", "tag0"));
    const HandLink::Sent first = link.Take();
    const auto writeId = std::find_if(first.call.headers.begin(), first.call.headers.end(),
                                      [](const std::string& header) { return header.starts_with("X-Write-Id: "); });
    ASSERT_NE(writeId, first.call.headers.end());
    ASSERT_GT(writeId->size(), std::string("X-Write-Id: ").size());
    first.done(HttpAnswer{0, "the connection was reset", "", ""});  // the server did it, the answer was lost

    link.RunTimers();
    const HandLink::Sent again = link.Take();
    EXPECT_EQ(again.call.body, R"({"coin":2})");
    EXPECT_NE(std::find(again.call.headers.begin(), again.call.headers.end(), *writeId), again.call.headers.end())
        << "sent again under the same write id";
    again.done(Answer(412, R"({"coin":2})", "tag1"));  // what the first one stored
    queue.RunPending();
    EXPECT_EQ(error, "");
    EXPECT_TRUE(link.sent.empty()) << "not merged into coin 3";
}

TEST_F(RestClientTest, AStreamTheServerCancelsEndsItsSubscriptionWithOneError) {
    SignIn();
    std::vector<ValueResult> results;
    const auto id = client.desk.Open("PlayerData/bob", [&](const ValueResult& result) { results.push_back(result); });
    client.Subscribe(id, "PlayerData/bob");
    HandLink::Sent stream = link.Take();
    stream.onBytes("event: put\ndata: {\"path\":\"/\",\"data\":{\"coin\":3}}\n\nevent: cancel\ndata: null\n\n");
    queue.RunPending();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].json, JsonText(R"({"coin":3})"));
    EXPECT_EQ(results[1].error, "the backend no longer lets this account read PlayerData/bob");
    link.RunTimers();
    EXPECT_TRUE(link.sent.empty()) << "an ended stream is not opened again";
}

TEST_F(RestClientTest, SubscriptionsBeyondTheStreamsLimitAreReadByPollsUntilAStreamCloses) {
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
    link.RunTimers();
    link.Take().done(Answer(200, "7"));  // read again: the same value is not delivered twice
    queue.RunPending();
    EXPECT_EQ(second, (std::vector<JsonText>{"7"}));

    limited.Unsubscribe(a);
    link.RunTimers();
    const HandLink::Sent promoted = link.Take();
    EXPECT_TRUE(promoted.onBytes) << "once the stream closed, the polled one takes its place";
    EXPECT_NE(promoted.call.url.find("/B.json"), std::string::npos);
}

}  // namespace
