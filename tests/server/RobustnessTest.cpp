/*
 * Sends the server malformed, oversized, unfinished and surplus requests and checks that each gets
 * its refusal while service goes on. Requests written out by hand go through RawExchange, which
 * returns the answer and can tell whether the connection was closed. The tests of the caps start a
 * second server with tight limits on the same core, so the shared one keeps its own. For that
 * server the options are set before Listen, and Run comes before the first request.
 */
#include <algorithm>

#include "ServerFixture.h"

namespace {

using namespace std::chrono_literals;

// Counts over the whole log, which earlier requests have already filled, so a caller must compare
// the counts from before and after its own request.
size_t LogLinesWith(const std::string& text) {
    const std::vector<std::string> lines = TestServer::Get().LogLines();
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

TEST(Robustness, BadRequestsAreAnsweredAndLoggedOnce) {
    const uint16_t port = TestServer::Get().Port();
    struct Case {
        const char* what;
        std::string request;
        std::string status;
    };
    // Most cases break one rule each. The last one only announces 104857600 bytes and sends none,
    // so the 413 has to come from the header alone.
    const std::vector<Case> cases = {
        {"garbage", "HELLO THERE\r\n\r\n", "400"},
        {"bad version", "GET /Version.json HTTP/9\r\n\r\n", "400"},
        {"broken escape", "GET /Version%zz.json HTTP/1.1\r\nHost: x\r\n\r\n", "400"},
        {"no host", "GET /Version.json HTTP/1.1\r\n\r\n", "400"},
        {"two hosts", "GET /Version.json HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n", "400"},
        {"bad length", "PUT /Version.json HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n", "400"},
        {"header too large", "GET /Version.json HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n",
         "431"},
        {"body too large", "PUT /Version.json HTTP/1.1\r\nHost: x\r\nContent-Length: 104857600\r\n\r\n", "413"},
    };
    for (const Case& c : cases) {
        const size_t before = LogLinesWith(c.status + " from 127.0.0.1");
        bool closed = false;
        const std::string answer = RawExchange(port, c.request, 3000ms, &closed);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + c.status)) << c.what << ": " << answer.substr(0, 200);
        EXPECT_TRUE(closed) << c.what << ": the connection ends after the answer";
        EXPECT_EQ(LogLinesWith(c.status + " from 127.0.0.1"), before + 1) << c.what;
    }
    EXPECT_EQ(Get(DbUrl("Version")).status, 200) << "the server still serves";
}

TEST(Robustness, SlowRequestsAreDropped) {
    const auto start = std::chrono::steady_clock::now();
    bool closed = false;
    // The request stops inside its Host header, with no blank line to end it, so the server is
    // left waiting. The exchange may last 5 s, longer than the 4 s allowed below, so a server that
    // never hung up would fail the test.
    const std::string answer =
        RawExchange(TestServer::Get().Port(), "GET /Version.json HTTP/1.1\r\nHost:", 5000ms, &closed);
    EXPECT_TRUE(closed) << "the request timeout (1.5 s in these tests) ends it";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4000ms);
    EXPECT_TRUE(answer.empty());
}

TEST(Robustness, ConnectionsKeepAliveBetweenRequests) {
    const std::string two =
        "GET /Version.json HTTP/1.1\r\nHost: x\r\n\r\nGET /Version.json HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string answer = RawExchange(TestServer::Get().Port(), two, 1000ms);
    size_t answers = 0;
    // Both requests went out together on one connection; each status line found counts as one
    // answer.
    for (size_t at = answer.find("HTTP/1.1 200"); at != std::string::npos; at = answer.find("HTTP/1.1 200", at + 1)) {
        ++answers;
    }
    EXPECT_EQ(answers, 2u);
}

TEST(Robustness, UnknownEndpoints) {
    EXPECT_EQ(Get(TestServer::Get().Base() + "/admin").status, 404);
    EXPECT_EQ(Get(TestServer::Get().Base() + "/").status, 404);
}

TEST(Robustness, CapsOnConnectionsAndStreams) {
    Server::ServerOptions options = TestServer::Options();
    // Two connections but one stream: the second reader still gets a connection, so its 503 comes
    // from the cap on streams.
    options.maxConnections = 2;
    options.maxStreams = 1;
    Core::Result<std::unique_ptr<Server::Server>> small = Server::Server::Listen(options);
    ASSERT_TRUE(small.Ok()) << small.error;
    ASSERT_TRUE(small.value->Run(TestServer::Get().core()).Ok());
    const std::string version = small.value->BaseUrl() + "/Version.json";

    EventStreamReader first(version);
    // Waiting for the first event makes sure this stream holds the only place before the second
    // one asks.
    ASSERT_TRUE(first.NextNamed("put"));
    EventStreamReader second(version);
    ASSERT_TRUE(second.WaitEnded());
    EXPECT_EQ(second.Status(), 503) << "one stream at most";

    EXPECT_TRUE(first.NextNamed("keep-alive")) << "the open stream goes on";
    small.value->Stop();
    EXPECT_TRUE(first.WaitEnded()) << "a stop ends the streams";
}

TEST(Robustness, TooManyConnectionsAreTurnedAway) {
    Server::ServerOptions options = TestServer::Options();
    options.maxConnections = 1;
    Core::Result<std::unique_ptr<Server::Server>> small = Server::Server::Listen(options);
    ASSERT_TRUE(small.Ok()) << small.error;
    ASSERT_TRUE(small.value->Run(TestServer::Get().core()).Ok());
    // An open stream keeps its connection busy, so it uses up the single one allowed and the plain
    // request below is turned away.
    EventStreamReader holder(small.value->BaseUrl() + "/Version.json");
    ASSERT_TRUE(holder.NextNamed("put"));
    const std::string answer =
        RawExchange(small.value->Port(), "GET /Version.json HTTP/1.1\r\nHost: x\r\n\r\n", 2000ms);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 503")) << answer;
}

}  // namespace
