/*
 * Opens event streams against a running server and checks what a listener receives from the first
 * event to the end of the stream. A test opens an EventStreamReader on a record URL, causes
 * something on the server, such as a write, a sign-out or a lapsed session, and waits for the
 * event that should follow. Values arrive as put or patch, and lost access as cancel or
 * auth_revoked, after which the stream ends. One test starts a server of its own because it needs
 * a different keep-alive interval and session length; the others use the fixture's.
 */
#include "ServerFixture.h"

namespace {

std::string Unique(const std::string& name) {
    static int counter = 0;
    return name + std::to_string(++counter) + "@stream.example.com";
}

// A missing event gives a null Json, and text that does not parse gives a discarded value instead
// of an exception. Either way a comparison with an expected object fails as an ordinary test
// failure.
Json DataOf(const std::optional<StreamEvent>& event) {
    return event ? Json::parse(event->data, nullptr, false) : Json();
}

TEST(Stream, StartsWithTheValueThenSendsChanges) {
    const Account player = SignUp(Unique("watcher"));
    WriteRecord(player, {{"coin", 1}, {"shield", 0}, {"playerName", "w"}});
    // The stream is opened after the write, so its first event must carry the whole record at path
    // "/".
    EventStreamReader stream(DbUrl("PlayerData/" + player.id, player.idToken));

    const std::optional<StreamEvent> first = stream.Next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "put");
    EXPECT_EQ(DataOf(first), Json({{"path", "/"}, {"data", {{"coin", 1}, {"shield", 0}, {"playerName", "w"}}}}));
    EXPECT_NE(stream.ContentType().find("text/event-stream"), std::string::npos);

    struct Case {
        const char* what;
        std::string write;  // empty: DELETE
        std::string event;
        Json data;
    };
    // The rows form a chain: each write replaces the record the row before it left, so their order
    // matters. Row two drops shield, which the patch reports as null. Row three shares no key with
    // {"coin":9,"playerName":"w"}, so a put replaces the whole value.
    const std::vector<Case> changes = {
        {"children change", R"({"coin":9,"shield":0,"playerName":"w"})", "patch", {{"coin", 9}}},
        {"a child goes", R"({"coin":9,"playerName":"w"})", "patch", {{"shield", nullptr}}},
        {"nothing in common", R"({"level":3})", "put", {{"level", 3}}},
        {"removed", "", "put", nullptr},
        {"back again", R"({"coin":2})", "put", {{"coin", 2}}},
    };
    for (const Case& change : changes) {
        const std::string url = DbUrl("PlayerData/" + player.id, player.idToken);
        const HttpResponse written =
            change.write.empty() ? Http(HttpCall{"DELETE", url, "", {}, ""}) : Put(url, change.write);
        ASSERT_EQ(written.status, 200) << change.what;
        // Keep-alives can fall between a write and its event and are skipped. The loop also stops
        // when no event comes, which leaves the failure to the assertion below.
        std::optional<StreamEvent> event = stream.Next();
        while (event && event->name == "keep-alive") event = stream.Next();
        ASSERT_TRUE(event) << change.what;
        EXPECT_EQ(event->name, change.event) << change.what;
        EXPECT_EQ(DataOf(event), Json({{"path", "/"}, {"data", change.data}})) << change.what;
    }
}

TEST(Stream, SendsKeepAlives) {
    EventStreamReader stream(DbUrl("Version"));
    ASSERT_TRUE(stream.NextNamed("put"));
    const std::optional<StreamEvent> keepAlive = stream.NextNamed("keep-alive", std::chrono::milliseconds(2000));
    ASSERT_TRUE(keepAlive);
    // The raw text is compared because DataOf would give the same null Json for a missing event as
    // for the data "null".
    EXPECT_EQ(keepAlive->data, "null");
}

TEST(Stream, RefusedStreamAnswersPlainly) {
    const Account player = SignUp(Unique("nosy"));
    const Account other = SignUp(Unique("private"));
    WriteRecord(other, {{"coin", 1}});
    EventStreamReader stream(DbUrl("PlayerData/" + other.id, player.idToken));
    // The end is awaited first, so the zero timeout below is enough to show that no event was
    // delivered along with the refusal.
    ASSERT_TRUE(stream.WaitEnded());
    EXPECT_EQ(stream.Status(), 401);
    EXPECT_FALSE(stream.Next(std::chrono::milliseconds(0)));
}

TEST(Stream, CancelWhenReadRightsGo) {
    const Account friendly = SignUp(Unique("friendly"));
    const Account watched = SignUp(Unique("watched"));
    WriteRecord(watched, {{"coin", 3}});
    // The friends entry in the reader's own record is what allows this token to read the watched
    // record.
    WriteRecord(friendly, {{"coin", 1}, {"friends", Json::array({{{"playerId", watched.id}}})}});
    EventStreamReader stream(DbUrl("PlayerData/" + watched.id, friendly.idToken));
    // This put proves that reading was allowed at the start, so the later cancel can only mean the
    // right was lost.
    ASSERT_TRUE(stream.NextNamed("put"));

    // The write changes the reader's record and not the one being streamed, so the stream has to
    // react to a change outside its own path.
    WriteRecord(friendly, {{"coin", 1}});  // the friend is dropped from the list
    const std::optional<StreamEvent> cancel = stream.NextNamed("cancel");
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->data, "null");
    EXPECT_TRUE(stream.WaitEnded());
}

TEST(Stream, AuthRevokedWhenTheTokenExpires) {
    const Account player = SignUp(Unique("expiring"));
    EventStreamReader stream(DbUrl("PlayerData/" + player.id, player.idToken));
    ASSERT_TRUE(stream.NextNamed("put"));
    // Moving the server's clock past the end of the token avoids a real wait of an hour.
    TestServer::Get().AdvanceClock(3601);
    const std::optional<StreamEvent> revoked = stream.NextNamed("auth_revoked");
    ASSERT_TRUE(revoked);
    // Unlike cancel, whose data is null, this event carries a JSON string. Its wording is left
    // open.
    EXPECT_TRUE(Json::parse(revoked->data, nullptr, false).is_string());
    EXPECT_TRUE(stream.WaitEnded());
}

// Keep-alives far apart, so only the session's own end can stop the stream in time.
TEST(Stream, AuthRevokedWhenTheTokenExpiresBetweenKeepAlives) {
    Server::ServerOptions options = TestServer::Options();
    options.keepAliveInterval = std::chrono::seconds(60);
    Core::Result<std::unique_ptr<Server::Server>> server = Server::Server::Listen(options);
    ASSERT_TRUE(server.Ok()) << server.error;
    Core::CoreOptions coreOptions;
    coreOptions.passwordCost = Core::PasswordCost::Minimum();
    // With sessions of two seconds, the wait of four seconds below leaves room for the server to
    // notice the end, yet stays far below the 60-second keep-alive interval.
    coreOptions.sessionSeconds = 2;
    coreOptions.now = &TestServer::Now;
    Core::Result<std::unique_ptr<Core::BackendCore>> core = Core::BackendCore::Open(std::move(coreOptions));
    ASSERT_TRUE(core.Ok()) << core.error;
    ASSERT_TRUE(server.value->Run(*core.value).Ok());
    // The account is created directly on this core, so its token gets the short session set above.
    const Core::Result<Core::Session> player = core.value->CreateAccount(Unique("brief"), "secret-123");
    ASSERT_TRUE(player.Ok()) << player.error;

    EventStreamReader stream(server.value->BaseUrl() + "/PlayerData/" + player.value.user.id +
                             ".json?auth=" + player.value.idToken);
    ASSERT_TRUE(stream.NextNamed("put"));
    EXPECT_TRUE(stream.NextNamed("auth_revoked", std::chrono::milliseconds(4000)))
        << "within about a second of the session's end";
    EXPECT_TRUE(stream.WaitEnded());
    // The core is declared after the server and is therefore destroyed before it, so the server is
    // stopped while the core still exists.
    server.value->Stop();
}

TEST(Stream, AuthRevokedOnSignOut) {
    const Account player = SignUp(Unique("leaving"));
    EventStreamReader stream(DbUrl("PlayerData/" + player.id, player.idToken));
    ASSERT_TRUE(stream.NextNamed("put"));
    // The clock is not moved here, so the revocation has to come from the sign-out, and within a
    // second.
    ASSERT_EQ(Post(AccountsUrl("signOut"), Json{{"idToken", player.idToken}}.dump()).status, 200);
    ASSERT_TRUE(stream.NextNamed("auth_revoked", std::chrono::milliseconds(1000)));
    EXPECT_TRUE(stream.WaitEnded());
}

}  // namespace
