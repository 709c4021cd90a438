// The database's REST protocol beyond plain reads and writes: answer shapes, HEAD, method
// overrides, the root, POST with generated keys, PATCH of several paths, server values and
// cross-origin calls.
#include <set>
#include <thread>

#include "ServerFixture.h"
#include "server/PushIds.h"

namespace {

using Ordered = nlohmann::ordered_json;

// This counter is separate from the ones in other test files, so the protocol subdomain keeps
// equal names and numbers from giving the same address.
std::string Unique(const std::string& name) {
    static int counter = 0;
    return name + std::to_string(++counter) + "@protocol.example.com";
}

// The role is set directly in the core, not over HTTP. The returned account still holds the token
// from before the change, and the callers use that token as an admin's.
Account Admin() {
    Account admin = SignUp(Unique("admin"));
    EXPECT_TRUE(TestServer::Get().core().SetRole(Core::Identity::Admin(), admin.id, "admin").Ok());
    return admin;
}

// Joins parameters to a URL with or without a query: a record URL that carries a token gets "&", a
// bare one gets "?".
std::string With(std::string url, const std::string& parameters) {
    return url + (url.find('?') == std::string::npos ? "?" : "&") + parameters;
}

TEST(DatabaseProtocol, AnswerShapesMethodsAndTheRoot) {
    const Account player = SignUp(Unique("shapes"));
    const Account admin = Admin();
    const std::string record = DbUrl("PlayerData/" + player.id, player.idToken);
    // Takes the path below the player's record with its leading slash, such as "/coin".
    const auto at = [&player](const std::string& below) {
        return DbUrl("PlayerData/" + player.id + below, player.idToken);
    };
    WriteRecord(player, {{"coin", 5}});
    const std::string absent = DbUrl("PlayerData/" + player.id + "/nothing", player.idToken);
    struct Case {
        const char* what;
        std::string method;
        std::string url;
        std::vector<std::string> headers;
        std::string body;
        long status;
        // Left empty where the exact text is not compared; a 204 or a HEAD answer is still checked
        // to have no body.
        std::string answer;  // the whole body
    };
    // The cases run in order on one record. coin starts at 5, the silent writes make it 6, which
    // the export and timeout reads expect, and the override to PUT makes it 7. gem is added by the
    // pretty write and removed by the override to DELETE, so {"coin":7} remains.
    // writeSizeLimit=tiny is accepted on a write, where 20000 characters exceed it, but is an
    // error on a read.
    const std::vector<Case> cases = {
        {"pretty read", "GET", With(record, "print=pretty"), {}, "", 200, "{\n  \"coin\": 5\n}\n"},
        {"silent read", "GET", With(record, "print=silent"), {}, "", 204, ""},
        {"silent write", "PUT", With(at("/coin"), "print=silent"), {}, "6", 204, ""},
        {"silent patch", "PATCH", With(record, "print=silent"), {}, "{\"coin\":6}", 204, ""},
        {"pretty write", "PUT", With(at("/gem"), "print=pretty"), {}, "{\"a\":1}", 200, "{\n  \"a\": 1\n}\n"},
        {"export format", "GET", With(at("/coin"), "format=export"), {}, "", 200, "6"},
        {"timeout accepted", "GET", With(at("/coin"), "timeout=3s"), {}, "", 200, "6"},
        {"head", "HEAD", record, {}, "", 200, ""},
        {"override to PUT", "POST", at("/coin"), {"X-HTTP-Method-Override: PUT"}, "7", 200, "7"},
        {"override to DELETE", "POST", With(at("/gem"), "x-http-method-override=DELETE"), {}, "", 200, "null"},
        {"override off POST", "PUT", at("/coin"), {"X-HTTP-Method-Override: DELETE"}, "1", 400, ""},
        {"override to nothing known", "POST", record, {"X-HTTP-Method-Override: TRACE"}, "", 400, ""},
        {"bad print", "GET", With(record, "print=loud"), {}, "", 400, ""},
        {"bad timeout", "GET", With(record, "timeout=2h"), {}, "", 400, ""},
        {"writeSizeLimit on a read", "GET", With(record, "writeSizeLimit=tiny"), {}, "", 400, ""},
        {"write over its size limit",
         "PUT",
         With(at("/big"), "writeSizeLimit=tiny"),
         {},
         "\"" + std::string(20000, 'x') + "\"",
         413,
         ""},
        {"root for the admin", "GET", DbUrl("", admin.idToken) + "&shallow=true", {}, "", 200, ""},
        {"root for a player", "GET", DbUrl("", player.idToken), {}, "", 401, ""},
        {"root written whole", "PUT", DbUrl("", admin.idToken), {}, "{}", 400, ""},
    };
    for (const Case& c : cases) {
        const HttpResponse response = Http(HttpCall{c.method, c.url, c.body, c.headers, ""});
        EXPECT_EQ(response.status, c.status) << c.what << ": " << response.body;
        if (c.status == 200 && !c.answer.empty()) { EXPECT_EQ(response.body, c.answer) << c.what; }
        if (c.status == 204 || c.method == "HEAD") { EXPECT_EQ(response.body, "") << c.what; }
        // HTTP does not allow a Content-Length header in a 204 answer.
        if (c.status == 204) { EXPECT_FALSE(response.headers.contains("content-length")) << c.what; }
        if (c.status >= 400) { EXPECT_TRUE(Body(response).contains("error")) << c.what << ": " << response.body; }
    }
    EXPECT_EQ(Get(record).body, R"({"coin":7})") << "the silent write was made, the refused ones not";
    // The root also holds what other tests have stored, so only this player's record and the
    // version are compared.
    const Json root = Body(Get(DbUrl("", admin.idToken)));
    EXPECT_EQ(root["PlayerData"][player.id], Json({{"coin", 7}})) << "the root holds every record";
    EXPECT_EQ(root["Version"], "1.0");

    // HEAD must give the same tag as GET, so that a client can check for a change without fetching
    // the value.
    HttpResponse head = Http(HttpCall{"HEAD", record, "", {"X-Firebase-ETag: true"}, ""});
    EXPECT_EQ(head.headers["etag"], Get(record, {"X-Firebase-ETag: true"}).headers["etag"]);
    EXPECT_EQ(Get(absent, {"X-Firebase-ETag: true"}).headers["etag"], "null_etag");
    // The fixed tag of absent values lets a client ask for "create, but do not overwrite" without
    // reading first.
    const HttpResponse made = Put(absent, "1", {"if-match: null_etag"});
    EXPECT_EQ(made.status, 200) << "write only while absent: " << made.body;
}

TEST(DatabaseProtocol, PushIdsSortByTimeAndCountUpWithinAMillisecond) {
    Server::PushIds ids;
    const std::string alphabet = Server::PushIds::alphabet;
    std::vector<std::string> made;
    // Covers three ids within one millisecond, a clock that steps back to 999, a normal step to
    // 1001, and a time large enough to reach the first character of the time part.
    for (int64_t now : std::vector<int64_t>{1000, 1000, 1000, 999, 1001, int64_t{1} << 42})
        made.push_back(ids.Next(now));
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i].size(), 20u);
        EXPECT_EQ(made[i].find_first_not_of(alphabet), std::string::npos) << made[i];
        if (i > 0) { EXPECT_LT(made[i - 1], made[i]) << "made in order, sorted in order: " << i; }
    }
    // The time is written in base 64 with eight digits. 1000 is 15 * 64 + 40, and digits 15 and 40
    // of the alphabet are "E" and "c"; the leading zeros are "-".
    EXPECT_EQ(made[0].substr(0, 8), "------Ec") << "1000 ms in the time part, most significant first";
    EXPECT_EQ(made[3].substr(0, 8), made[0].substr(0, 8)) << "a clock that went back keeps the last time";
    // 2^42 is 64^7, so the first of the eight digits is 1, written "0", and the other seven are
    // zero.
    EXPECT_EQ(made[5].substr(0, 8), "0-------");
    // Text order equals number order only if the digits themselves rise in ASCII, and the sorting
    // of the keys rests on that.
    EXPECT_TRUE(std::is_sorted(alphabet.begin(), alphabet.end())) << "the alphabet sorts in ASCII order";
}

TEST(DatabaseProtocol, PostAddsAChildUnderANewKey) {
    const Account player = SignUp(Unique("post"));
    const Account other = SignUp(Unique("post-other"));
    const std::string list = DbUrl("PlayerData/" + player.id + "/log", player.idToken);
    std::vector<std::string> keys;
    for (int i = 0; i < 3; ++i) {
        const HttpResponse added = Post(list, "{\"n\":" + std::to_string(i) + "}");
        ASSERT_EQ(added.status, 200) << added.body;
        // The answer gives the new key under "name". A missing name becomes empty text, which the
        // length check on the next line stops at once.
        keys.push_back(Body(added).value("name", ""));
        ASSERT_EQ(keys.back().size(), 20u) << added.body;
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    const Json stored = Body(Get(list));
    // is_sorted would accept equal keys; three stored children show that no key was used twice.
    ASSERT_EQ(stored.size(), 3u) << stored.dump();
    EXPECT_EQ(stored[keys[1]], Json({{"n", 1}}));
    // The player's own token with the other account's list: the generated key does not get round
    // the rules for that record.
    EXPECT_EQ(Post(DbUrl("PlayerData/" + other.id + "/log", player.idToken), "1").status, 401)
        << "judged as a write of the child";
    EXPECT_EQ(Post(list, "").status, 400);
    // A write id marks a repeat of the same write, but a POST picks a new key each time, so the
    // combination is refused.
    EXPECT_EQ(Post(list, "1", {"X-Write-Id: w1"}).status, 400) << "each POST makes a new child";
    // Stands after the count of three, because it adds one more child.
    EXPECT_EQ(Post(With(list, "print=silent"), "2").status, 204);
}

TEST(DatabaseProtocol, PatchWritesEveryPathOrNone) {
    const Account player = SignUp(Unique("patch"));
    const Account other = SignUp(Unique("patch-other"));
    WriteRecord(player, {{"coin", 5}, {"playerName", "p"}, {"menu", {{"a", 1}, {"b", 2}}}});
    WriteRecord(other, {{"coin", 1}});
    const std::string record = DbUrl("PlayerData/" + player.id, player.idToken);
    // The stream is opened before the PATCH, and its first event, the put with the starting value,
    // is consumed here. Otherwise the event awaited below could be missed or confused with the
    // starting state.
    EventStreamReader stream(record);
    ASSERT_TRUE(stream.NextNamed("put"));

    // The keys are paths below the record: null removes menu/a, menu/c is added, and menu/b and
    // playerName are left alone because they are not named.
    const HttpResponse patched = Http(HttpCall{"PATCH", record, R"({"coin":6,"menu/a":null,"menu/c":3})", {}, ""});
    ASSERT_EQ(patched.status, 200) << patched.body;
    // The answer repeats the paths as sent, including the null, and not the merged record.
    EXPECT_EQ(Body(patched), Json::parse(R"({"coin":6,"menu/a":null,"menu/c":3})"));
    EXPECT_EQ(Body(Get(record)), Json::parse(R"({"coin":6,"playerName":"p","menu":{"b":2,"c":3}})"));
    const std::optional<StreamEvent> event = stream.NextNamed("patch");
    ASSERT_TRUE(event);
    // The event holds whole new values for the changed top-level children. menu therefore contains
    // b, which the PATCH did not name, and a is simply absent.
    EXPECT_EQ(Json::parse(event->data), Json::parse(R"({"path":"/","data":{"coin":6,"menu":{"b":2,"c":3}}})"))
        << "one event for the whole PATCH";

    // At the root the paths start with the collection name, so one PATCH can reach the records of
    // two players.
    const std::string root = TestServer::Get().Base() + "/.json?auth=" + player.idToken;
    struct Case {
        const char* what;
        std::string url;
        std::string body;
        long status;
    };
    // Apart from the array, each body also holds a write of coin 100 that would be fine alone. If
    // a refused PATCH were applied in part, the read after the loop would find 100 and not 6. The
    // overlap case names both menu and menu/b, so the result would depend on which went first.
    const std::vector<Case> refused = {
        {"one path refused", root,
         Json{{"PlayerData/" + player.id + "/coin", 100}, {"PlayerData/" + other.id + "/coin", 0}}.dump(), 401},
        {"one value bad", record, R"({"coin":100,"menu/x":{"a$":1}})", 400},
        {"one path bad", record, R"({"coin":100,"a//b":1})", 400},
        {"paths overlap", record, R"({"coin":100,"menu":{"z":1},"menu/b":3})", 400},
        {"no object", record, "[1]", 400},
        {"if-match", record, R"({"coin":100})", 400},
    };
    for (const Case& c : refused) {
        std::vector<std::string> headers;
        if (std::string(c.what) == "if-match") headers.push_back("if-match: null_etag");
        const HttpResponse response = Http(HttpCall{"PATCH", c.url, c.body, headers, ""});
        EXPECT_EQ(response.status, c.status) << c.what << ": " << response.body;
    }
    EXPECT_EQ(Body(Get(record))["coin"], 6) << "a refused PATCH writes nothing";
    EXPECT_EQ(Body(Get(DbUrl("PlayerData/" + other.id, other.idToken)))["coin"], 1);
    EXPECT_EQ(Http(HttpCall{"PATCH", record, "{}", {}, ""}).status, 200) << "nothing to write";

    // A leading slash in a path is accepted and means the same place as without it.
    const HttpResponse atRoot =
        Http(HttpCall{"PATCH", root, Json{{"/PlayerData/" + player.id + "/coin", 9}}.dump(), {}, ""});
    EXPECT_EQ(atRoot.status, 200) << atRoot.body;
    EXPECT_EQ(Body(Get(record))["coin"], 9);
    EXPECT_EQ(Http(HttpCall{"POST", record, R"({"coin":10})", {"X-HTTP-Method-Override: PATCH"}, ""}).status, 200);
    EXPECT_EQ(Body(Get(record))["coin"], 10);
}

TEST(DatabaseProtocol, ServerValuesAreFilledInInTheWrite) {
    const Account player = SignUp(Unique("values"));
    WriteRecord(player, {{"coin", 5}});
    const std::string record = DbUrl("PlayerData/" + player.id, player.idToken);
    const auto at = [&player](const std::string& below) {
        return DbUrl("PlayerData/" + player.id + below, player.idToken);
    };
    // Now() counts whole seconds and the stamp milliseconds. A stamp of 10900 falls in second 10,
    // so the upper bound needs the extra 1000 to let it pass.
    const int64_t before = TestServer::Now() * 1000;
    const HttpResponse stamped =
        Put(DbUrl("PlayerData/" + player.id + "/seen", player.idToken), R"({".sv":"timestamp"})");
    ASSERT_EQ(stamped.status, 200) << stamped.body;
    const int64_t stamp = Body(stamped).get<int64_t>();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, TestServer::Now() * 1000 + 1000);
    EXPECT_EQ(Body(Get(record))["seen"], stamp) << "the answer is the value stored";

    // Adds from many devices at once: none is lost.
    std::vector<std::thread> devices;
    // Eight adds of 2 on top of 5 give 21. If the server read and wrote in separate steps, two
    // devices could start from the same number and one add would vanish. All threads are joined
    // before the read, which also keeps the captured references valid.
    for (int i = 0; i < 8; ++i) {
        devices.emplace_back([&] { Put(at("/coin"), R"({".sv":{"increment":2}})"); });
    }
    for (std::thread& device : devices) device.join();
    EXPECT_EQ(Body(Get(record))["coin"], 21);

    // 21 - 1.5 is 19.5, and gems, which did not exist, becomes 0 + 3. The answer shows the
    // resulting numbers, not the placeholders that were sent.
    const HttpResponse patched = Http(
        HttpCall{"PATCH", record, R"({"coin":{".sv":{"increment":-1.5}},"gems":{".sv":{"increment":3}}})", {}, ""});
    ASSERT_EQ(patched.status, 200) << patched.body;
    EXPECT_EQ(Body(patched), Json::parse(R"({"coin":19.5,"gems":3})")) << "absent counters start at the increment";
    const HttpResponse posted = Post(at("/log"), R"({"at":{".sv":"timestamp"}})");
    ASSERT_EQ(posted.status, 200) << posted.body;
    // The placeholder sat one level down in the posted child, so this shows that nested ones are
    // filled in too.
    EXPECT_TRUE(Body(Get(at("/log/" + Body(posted).value("name", ""))))["at"].is_number_integer());

    // In turn: a name that is not known, an increment given as text, and a placeholder with
    // another key beside it.
    for (const char* bad : {R"({".sv":"later"})", R"({".sv":{"increment":"1"}})", R"({".sv":"timestamp","x":1})"}) {
        const HttpResponse refused = Put(at("/coin"), bad);
        EXPECT_EQ(refused.status, 400) << bad << ": " << refused.body;
    }
    EXPECT_EQ(Body(Get(record))["coin"], 19.5) << "refused server values write nothing";
}

// A second server for this suite, because allowed origins are given when a server starts and the
// shared one has none.
class CrossOrigin : public ::testing::Test {
protected:
    static inline std::unique_ptr<Server::Server> server;
    static void SetUpTestSuite() {
        Server::ServerOptions options = TestServer::Options();
        options.allowOrigins = {"https://game.example.com"};
        Core::Result<std::unique_ptr<Server::Server>> listening = Server::Server::Listen(options);
        ASSERT_TRUE(listening.Ok()) << listening.error;
        server = std::move(listening.value);
        // Runs over the shared server's core, so accounts signed up there are known here as well.
        ASSERT_TRUE(server->Run(TestServer::Get().core()).Ok());
    }
    static void TearDownTestSuite() { server.reset(); }
};

TEST_F(CrossOrigin, AllowedOriginsOnlyGetTheHeaders) {
    const Account player = SignUp(Unique("cors"));
    const std::string base = server->BaseUrl();
    // Built from this server's own address; DbUrl points at the shared server, as the last check
    // of this test uses it.
    const std::string record = base + "/PlayerData/" + player.id + ".json?auth=" + player.idToken;
    const std::string allowed = "Origin: https://game.example.com";
    const std::string other = "Origin: https://evil.example.com";
    const std::string preflight = "Access-Control-Request-Method: PUT";
    struct Case {
        const char* what;
        std::string method;
        std::string url;
        std::vector<std::string> headers;
        long status;
        bool headersSent;
    };
    // A foreign origin's preflight is refused, but its plain read still answers 200: it is the
    // browser that withholds an answer without these headers from the page. The admin endpoint
    // answers an allowed origin without the headers, so pages from there cannot read it.
    const std::vector<Case> cases = {
        {"preflight of the database", "OPTIONS", record, {allowed, preflight}, 204, true},
        {"preflight of accounts", "OPTIONS", base + "/v1/accounts:signUp", {allowed, preflight}, 204, true},
        {"preflight of storage", "OPTIONS", base + "/v0/b/mealvillage/o", {allowed, preflight}, 204, true},
        {"preflight of another origin", "OPTIONS", record, {other, preflight}, 403, false},
        {"read", "GET", record, {allowed}, 200, true},
        {"queued write", "PUT", record, {allowed}, 200, true},
        {"read by another origin", "GET", record, {other}, 200, false},
        {"read without an origin", "GET", record, {}, 200, false},
        {"admin endpoint", "GET", base + "/admin/v1/me?auth=" + player.idToken, {allowed}, 200, false},
    };
    for (const Case& c : cases) {
        HttpResponse response =
            Http(HttpCall{c.method, c.url, c.method == "PUT" ? R"({"coin":1})" : "", c.headers, ""});
        EXPECT_EQ(response.status, c.status) << c.what << ": " << response.body;
        EXPECT_EQ(response.headers.contains("access-control-allow-origin"), c.headersSent) << c.what;
        // The remaining checks look inside headers that these cases must not have.
        if (!c.headersSent) continue;
        EXPECT_EQ(response.headers["access-control-allow-origin"], "https://game.example.com") << c.what;
        EXPECT_NE(response.headers["access-control-allow-methods"].find("PATCH"), std::string::npos) << c.what;
        EXPECT_NE(response.headers["access-control-allow-headers"].find("Authorization"), std::string::npos) << c.what;
        // A page needs the upload headers too: a resumable upload is driven by them.
        for (const char* header : {"If-Match", "X-Firebase-ETag", "X-Goog-Upload-Command", "X-Goog-Upload-Offset"}) {
            EXPECT_NE(response.headers["access-control-allow-headers"].find(header), std::string::npos)
                << c.what << ": " << header;
        }
        // A browser shows a page's script only a few basic response headers unless the server
        // exposes the others by name.
        for (const char* header :
             {"ETag", "X-Goog-Upload-URL", "X-Goog-Upload-Status", "X-Goog-Upload-Size-Received"}) {
            EXPECT_NE(response.headers["access-control-expose-headers"].find(header), std::string::npos)
                << c.what << ": " << header;
        }
    }
    // An event stream does not end by itself, so a raw exchange limited to half a second takes
    // what has arrived, including the header block.
    const std::string streamed = RawExchange(
        server->Port(), "GET /Version.json HTTP/1.1\r\nHost: x\r\nAccept: text/event-stream\r\n" + allowed + "\r\n\r\n",
        std::chrono::milliseconds(500));
    EXPECT_NE(streamed.find("text/event-stream"), std::string::npos) << streamed;
    EXPECT_NE(streamed.find("Access-Control-Allow-Origin: https://game.example.com\r\n"), std::string::npos)
        << "a stream's header carries them too: " << streamed;
    EXPECT_EQ(Http(HttpCall{"OPTIONS", DbUrl("Version"), "", {allowed, preflight}, ""}).status, 403)
        << "a server started without origins allows none";
}

}  // namespace
