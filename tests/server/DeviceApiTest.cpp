/*
 * Drives the push and event-log endpoints over HTTP on the shared test server and checks them
 * against its core. For push, an account registers an installation to get a token, the test queues
 * messages for that token directly in the core, and an event stream delivers them. Logged events
 * go the other way: they are posted over HTTP and read back from the core as admin. The server
 * outlives a single test, so each account gets a numbered address of its own.
 */
#include "ServerFixture.h"

namespace {

std::string Unique(const std::string& name) {
    static int counter = 0;
    return name + std::to_string(++counter) + "@device.example.com";
}

// Returns an empty text when the answer has no token. The status check here does not stop the
// test, so callers assert that the token is not empty before they build on it.
std::string Register(const Account& account, const std::string& installation) {
    const HttpResponse registered = Post(TestServer::Get().Base() + "/push/v1/register?auth=" + account.idToken,
                                         Json{{"installation", installation}}.dump());
    EXPECT_EQ(registered.status, 200) << registered.body;
    return Body(registered).value("token", "");
}

TEST(DeviceApi, PushStreamDeliversQueuedAndNewMessages) {
    const Account player = SignUp(Unique("pushed"));
    const std::string token = Register(player, "install-1");
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(Register(player, "install-1"), token) << "an installation keeps its token";

    Core::BackendCore& core = TestServer::Get().core();
    // Queued before the stream opens, so this message must wait for its reader; the second one is
    // queued while the stream is open and must be passed on live.
    ASSERT_TRUE(core.QueuePushMessage(Core::Identity::Admin(), token, R"({"data":{"n":"1"}})").Ok());
    EventStreamReader stream(TestServer::Get().Base() + "/push/v1/messages?token=" + token + "&auth=" + player.idToken);
    const std::optional<StreamEvent> waiting = stream.NextNamed("message");
    ASSERT_TRUE(waiting);
    EXPECT_EQ(Json::parse(waiting->data), Json::parse(R"({"data":{"n":"1"}})"));

    ASSERT_TRUE(core.QueuePushMessage(Core::Identity::Admin(), token, R"({"notification":{"title":"Hi"}})").Ok());
    const std::optional<StreamEvent> fresh = stream.NextNamed("message");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(Json::parse(fresh->data)["notification"]["title"], "Hi");
}

// A device's messages are its owner's: nobody else, and nobody signed out, may watch them.
TEST(DeviceApi, OnlyTheOwnerWatchesADevicesMessages) {
    const Account owner = SignUp(Unique("owner"));
    const Account other = SignUp(Unique("other"));
    const std::string token = Register(owner, "install-2");
    ASSERT_FALSE(token.empty());
    ASSERT_TRUE(
        TestServer::Get().core().QueuePushMessage(Core::Identity::Admin(), token, R"({"data":{"n":"2"}})").Ok());
    // The empty text leaves the auth parameter out altogether, which is the signed-out case.
    for (const std::string& auth : {std::string(), "&auth=" + other.idToken}) {
        EventStreamReader stream(TestServer::Get().Base() + "/push/v1/messages?token=" + token + auth);
        EXPECT_FALSE(stream.NextNamed("message")) << (auth.empty() ? "signed out" : "another account");
    }
    // Opened after the two refused streams, so it also shows that they did not use up the waiting
    // message.
    EventStreamReader mine(TestServer::Get().Base() + "/push/v1/messages?token=" + token + "&auth=" + owner.idToken);
    EXPECT_TRUE(mine.NextNamed("message")) << "the queued message is still the owner's";
}

TEST(DeviceApi, PushRequestsThatCannotBeServed) {
    const std::string base = TestServer::Get().Base() + "/push/v1/";
    const Account player = SignUp(Unique("odd"));
    // An empty list is valid JSON but not the object the endpoint needs. The cases below each fail
    // for one reason: a token nobody was given, a missing Accept header, and a missing device
    // token.
    EXPECT_EQ(Post(base + "register?auth=" + player.idToken, "[]").status, 400);
    EXPECT_EQ(Post(base + "register?auth=bogus", Json{{"installation", "i"}}.dump()).status, 401);
    EXPECT_EQ(Get(base + "messages?token=abc").status, 400) << "not asked as an event stream";
    EXPECT_EQ(Get(base + "messages", {"Accept: text/event-stream"}).status, 400);
}

TEST(DeviceApi, EventsReachTheCoreWithTheCaller) {
    const Account player = SignUp(Unique("counted"));
    const std::string url = TestServer::Get().Base() + "/events/v1/log?auth=" + player.idToken;
    const HttpResponse logged =
        Post(url, Json{{"name", "spin_event"}, {"valueToSum", 2.5}, {"params", {{"level", 3}}}}.dump());
    ASSERT_EQ(logged.status, 200) << logged.body;

    Core::Result<std::vector<Core::Event>> events =
        TestServer::Get().core().Events(Core::Identity::Admin(), std::string("spin_event"));
    ASSERT_TRUE(events.Ok());
    ASSERT_FALSE(events.value.empty());
    // The posted body names no user, so the id can only come from the auth token. The last event
    // is the one to look at, as it was logged just now.
    EXPECT_EQ(events.value.back().userId, player.id);
    EXPECT_EQ(events.value.back().value, 2.5);
    // The parameters are kept as JSON text and parsed here, so spacing does not matter to the
    // comparison.
    EXPECT_EQ(Json::parse(events.value.back().params), Json({{"level", 3}}));

    struct Case {
        const char* what;
        std::string body;
    };
    // The first three bodies are objects with one wrong or missing member: no name, a sum given as
    // text, and params that are a list. The last is valid JSON but a bare number.
    for (const Case& c : {Case{"no name", R"({"valueToSum":1})"}, Case{"text sum", R"({"name":"x","valueToSum":"1"})"},
                          Case{"list params", R"({"name":"x","params":[]})"}, Case{"not an object", "7"}}) {
        EXPECT_EQ(Post(url, c.body).status, 400) << c.what;
    }
}

}  // namespace
