// The console's admin endpoints: each answers by the caller's role, through the core.
#include <algorithm>
#include <ctime>

#include "ServerFixture.h"

namespace {

std::string Unique(const std::string& name) {
    static int counter = 0;
    return name + std::to_string(++counter) + "@admin.example.com";
}

// An action may bring its own query: "me" becomes me?auth=..., while "events?name=x" becomes
// events?name=x&auth=....
std::string AdminUrl(const std::string& action, const std::string& idToken) {
    return TestServer::Get().Base() + "/admin/v1/" + action + (action.find('?') == std::string::npos ? "?" : "&") +
           "auth=" + idToken;
}

// A new account with a role; its token is fresh, so the role is in it.
Account WithRole(const std::string& name, const std::string& role) {
    Account account = SignUp(Unique(name));
    if (role != "player") {
        // The token was handed out before this call, so callers depend on an existing token taking
        // on a new role, which TheAdminListsAccountsAndSetsRoles checks. A fatal assertion cannot
        // be used here because the function returns a value. A new account already is a player and
        // needs no call.
        EXPECT_TRUE(TestServer::Get().core().SetRole(Core::Identity::Admin(), account.id, role).Ok());
    }
    return account;
}

// Formats in UTC whatever the machine's time zone, so 86399 and 86400 fall on different days. The
// text takes ten characters and a terminator, which fits the buffer of 16.
std::string UtcDay(int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

TEST(AdminApi, EachEndpointAnswersOnlyTheAdmin) {
    const Account player = WithRole("player", "player");
    const Account reviewer = WithRole("reviewer", "reviewer");
    const Account admin = WithRole("admin", "admin");
    struct Case {
        const char* method;
        const char* action;
        const char* body;
        bool reviewerReadsOwn = false;  // the events of the reviewer's own account
    };
    for (const Case& c : {Case{"GET", "accounts", ""}, Case{"POST", "role", R"({"id":"x","role":"reviewer"})"},
                          Case{"GET", "events/daily", "", true}, Case{"GET", "events", "", true},
                          Case{"POST", "push", R"({"playerId":"x","message":{}})"}}) {
        SCOPED_TRACE(c.action);
        for (const Account* caller : {&player, &reviewer}) {
            const HttpResponse refused = Http({c.method, AdminUrl(c.action, caller->idToken), c.body, {}, ""});
            EXPECT_EQ(refused.status, caller == &reviewer && c.reviewerReadsOwn ? 200 : 403) << refused.body;
        }
        const HttpResponse anonymous =
            Http({c.method, TestServer::Get().Base() + "/admin/v1/" + c.action, c.body, {}, ""});
        EXPECT_EQ(anonymous.status, 401) << anonymous.body;
        const HttpResponse wrongMethod =
            Http({std::string(c.method) == "GET" ? "POST" : "GET", AdminUrl(c.action, admin.idToken), c.body, {}, ""});
        EXPECT_EQ(wrongMethod.status, 405);
    }
    EXPECT_EQ(Get(AdminUrl("nothing", admin.idToken)).status, 404);
}

TEST(AdminApi, MeTellsTheCallersRoles) {
    struct Case {
        const char* role;
        bool reviewer;
        bool admin;
    };
    for (const Case& c : {Case{"player", false, false}, Case{"reviewer", true, false}, Case{"admin", false, true}}) {
        SCOPED_TRACE(c.role);
        const Account account = WithRole(c.role, c.role);
        const HttpResponse me = Get(AdminUrl("me", account.idToken));
        ASSERT_EQ(me.status, 200) << me.body;
        EXPECT_EQ(Body(me),
                  (Json{{"id", account.id}, {"email", account.email}, {"reviewer", c.reviewer}, {"admin", c.admin}}));
    }
    EXPECT_EQ(Get(TestServer::Get().Base() + "/admin/v1/me").status, 401);
    EXPECT_EQ(Get(AdminUrl("me", "bogus")).status, 401);
}

TEST(AdminApi, TheAdminListsAccountsAndSetsRoles) {
    const Account admin = WithRole("lister", "admin");
    const Account player = WithRole("promoted", "player");
    // Fetches the list anew on each call, so it shows the role as the server has it now. An
    // account that is not listed gives "missing", which equals no role and fails the comparison.
    const auto roleOf = [&](const std::string& id) {
        const HttpResponse listed = Get(AdminUrl("accounts", admin.idToken));
        EXPECT_EQ(listed.status, 200) << listed.body;
        // Kept in a variable because the loop refers into it; looping over
        // Body(listed)["accounts"] directly would leave a reference into a destroyed temporary.
        const Json body = Body(listed);
        for (const Json& account : body["accounts"]) {
            if (account["id"] == id) return account["role"].get<std::string>();
        }
        return std::string("missing");
    };
    EXPECT_EQ(roleOf(player.id), "player");
    const std::string url = AdminUrl("role", admin.idToken);
    ASSERT_EQ(Post(url, Json{{"id", player.id}, {"role", "reviewer"}}.dump()).status, 200);
    EXPECT_EQ(roleOf(player.id), "reviewer");
    EXPECT_TRUE(Body(Get(AdminUrl("me", player.idToken)))["reviewer"]) << "the player's own token has the role at once";
    ASSERT_EQ(Post(url, Json{{"id", player.id}, {"role", "player"}}.dump()).status, 200);
    EXPECT_EQ(roleOf(player.id), "player");

    // An unknown role and a body that is not an object are bad requests, while a valid role for an
    // unknown account is 404.
    EXPECT_EQ(Post(url, Json{{"id", player.id}, {"role", "owner"}}.dump()).status, 400);
    EXPECT_EQ(Post(url, Json{{"id", "no-such-account"}, {"role", "reviewer"}}.dump()).status, 404);
    EXPECT_EQ(Post(url, "[]").status, 400);
    EXPECT_EQ(roleOf(player.id), "player") << "a refused change leaves the role";
}

TEST(AdminApi, EventsCountedPerNameAndDay) {
    const Account admin = WithRole("counter", "admin");
    const std::string log = TestServer::Get().Base() + "/events/v1/log?auth=";
    std::string sender = admin.idToken;
    const auto send = [&](const char* name) { ASSERT_EQ(Post(log + sender, Json{{"name", name}}.dump()).status, 200); };
    const std::string today = UtcDay(TestServer::Now());
    send("admin_count_a");
    send("admin_count_a");
    send("admin_count_b");
    TestServer::Get().AdvanceClock(24 * 3600);
    const std::string tomorrow = UtcDay(TestServer::Now());
    sender = WithRole("counter-tomorrow", "player").idToken;  // the admin's session has run out by then
    send("admin_count_a");
    TestServer::Get().AdvanceClock(-24 * 3600);

    const auto counts = [&](const std::string& query) {
        const HttpResponse response = Get(AdminUrl("events/daily" + query, admin.idToken));
        EXPECT_EQ(response.status, 200) << response.body;
        std::map<std::string, int64_t> found;
        const Json body = Body(response);
        for (const Json& row : body["counts"]) {
            const std::string name = row["name"];
            if (name.starts_with("admin_count_")) found[row["day"].get<std::string>() + " " + name] = row["count"];
        }
        return found;
    };
    EXPECT_EQ(counts(""),
              (std::map<std::string, int64_t>{
                  {today + " admin_count_a", 2}, {today + " admin_count_b", 1}, {tomorrow + " admin_count_a", 1}}));
    int64_t shifted = 0;
    for (const auto& [key, count] : counts("?utcOffsetMinutes=-840")) shifted += count;
    EXPECT_EQ(shifted, 4) << "an offset moves days, never events";
    for (const char* bad : {"?utcOffsetMinutes=abc", "?utcOffsetMinutes=900", "?utcOffsetMinutes="}) {
        EXPECT_EQ(Get(AdminUrl(std::string("events/daily") + bad, admin.idToken)).status, 400) << bad;
    }

    const HttpResponse listed = Get(AdminUrl("events?name=admin_count_b", admin.idToken));
    ASSERT_EQ(listed.status, 200);
    ASSERT_EQ(Body(listed)["events"].size(), 1u);
    EXPECT_EQ(Body(listed)["events"][0]["name"], "admin_count_b");
}

TEST(AdminApi, PushReachesThePlayersRegisteredDevice) {
    const Account admin = WithRole("pusher", "admin");
    const Account player = WithRole("device", "player");
    const std::string url = AdminUrl("push", admin.idToken);
    const Json message = {{"from", "Meal Village"},
                          {"notification", {{"title", "Lunch"}, {"body", "<b>Well done</b>"}}}};
    EXPECT_EQ(Post(url, Json{{"playerId", player.id}, {"message", message}}.dump()).status, 404)
        << "no registration yet";

    const HttpResponse registered = Post(TestServer::Get().Base() + "/push/v1/register?auth=" + player.idToken,
                                         Json{{"installation", "console-test"}}.dump());
    ASSERT_EQ(registered.status, 200);
    const std::string token = Body(registered)["token"];
    ASSERT_EQ(Put(DbUrl("PlayerDeviceToken/" + player.id, player.idToken),
                  Json{{"playerId", player.id}, {"token", token}}.dump())
                  .status,
              200);
    EventStreamReader stream(TestServer::Get().Base() + "/push/v1/messages?token=" + token + "&auth=" + player.idToken);
    ASSERT_EQ(Post(url, Json{{"playerId", player.id}, {"message", message}}.dump()).status, 200);
    const std::optional<StreamEvent> received = stream.NextNamed("message");
    ASSERT_TRUE(received);
    EXPECT_EQ(Json::parse(received->data), message);

    for (const Json& bad : {Json{{"playerId", player.id}}, Json{{"playerId", "a/b"}, {"message", message}},
                            Json{{"playerId", player.id}, {"message", "text"}}}) {
        EXPECT_EQ(Post(url, bad.dump()).status, 400) << bad.dump();
    }
}

TEST(AdminApi, PushGoesToTheAccountsOwnRegistrationsNotToTheTokenItsRecordNames) {
    const Account admin = WithRole("sender", "admin");
    const Account ann = WithRole("redirecting", "player");
    const Account bob = WithRole("victim", "player");
    const std::string url = AdminUrl("push", admin.idToken);
    const auto Register = [](const Account& who, const std::string& installation) {
        const HttpResponse registered = Post(TestServer::Get().Base() + "/push/v1/register?auth=" + who.idToken,
                                             Json{{"installation", installation}}.dump());
        EXPECT_EQ(registered.status, 200) << registered.body;
        return Body(registered)["token"].get<std::string>();
    };
    const std::string bobsToken = Register(bob, "bob-phone");
    EventStreamReader bobsPhone(TestServer::Get().Base() + "/push/v1/messages?token=" + bobsToken +
                                "&auth=" + bob.idToken);
    // Ann's own record is hers to write: she names Bob's device in it.
    ASSERT_EQ(
        Put(DbUrl("PlayerDeviceToken/" + ann.id, ann.idToken), Json{{"playerId", ann.id}, {"token", bobsToken}}.dump())
            .status,
        200);
    const Json toAnn = {{"notification", {{"title", "For Ann"}, {"body", "only hers"}}}};
    EXPECT_EQ(Post(url, Json{{"playerId", ann.id}, {"message", toAnn}}.dump()).status, 404) << "Ann has no device yet";

    const std::string annsToken = Register(ann, "ann-phone");
    EventStreamReader annsPhone(TestServer::Get().Base() + "/push/v1/messages?token=" + annsToken +
                                "&auth=" + ann.idToken);
    ASSERT_EQ(Post(url, Json{{"playerId", ann.id}, {"message", toAnn}}.dump()).status, 200);
    const std::optional<StreamEvent> atAnn = annsPhone.NextNamed("message");
    ASSERT_TRUE(atAnn);
    EXPECT_EQ(Json::parse(atAnn->data), toAnn);

    const Json toBob = {{"notification", {{"title", "For Bob"}, {"body", "his"}}}};
    ASSERT_EQ(Post(url, Json{{"playerId", bob.id}, {"message", toBob}}.dump()).status, 200);
    const std::optional<StreamEvent> atBob = bobsPhone.NextNamed("message");
    ASSERT_TRUE(atBob);
    EXPECT_EQ(Json::parse(atBob->data), toBob) << "Bob's device got nothing meant for Ann first";
}

TEST(AdminApi, StreamsOfAnAccountEndWhenItsRoleChanges) {
    for (const char* role : {"admin", "reviewer"}) {
        SCOPED_TRACE(role);
        const Account account = WithRole("demoted", role);
        EventStreamReader stream(DbUrl("PlayerQuestData", account.idToken));
        // Waiting for the first put proves that the stream was running under the old role before
        // that role is taken away.
        ASSERT_TRUE(stream.NextNamed("put"));
        ASSERT_TRUE(TestServer::Get().core().SetRole(Core::Identity::Admin(), account.id, "player").Ok());
        EXPECT_TRUE(stream.NextNamed("auth_revoked")) << "by the next keep-alive at the latest";
        // The server must also close the connection after the event; announcing the loss of access
        // alone is not enough.
        EXPECT_TRUE(stream.WaitEnded());
    }
}

TEST(AdminApi, TheReviewQueueComesAPageAtATimeToThoseWhoReadEveryQuestRecord) {
    const Account player = WithRole("queued", "player");
    const Account reviewer = WithRole("queue-reviewer", "reviewer");
    ASSERT_TRUE(TestServer::Get()
                    .core()
                    .Set(Core::Identity::Admin(), "PlayerQuestData/" + player.id,
                         R"({"lunch": {"allSubmissions": [{"time": 3, "text": "soup", "pending": true}]}})")
                    .Ok());
    EXPECT_EQ(Get(AdminUrl("review/pending", player.idToken)).status, 403);
    const HttpResponse page = Get(AdminUrl("review/pending?limit=1000", reviewer.idToken));
    ASSERT_EQ(page.status, 200) << page.body;
    const Json body = Json::parse(page.body);
    const std::vector<std::string> refs = body["pending"].get<std::vector<std::string>>();
    EXPECT_NE(std::find(refs.begin(), refs.end(), player.id + "/lunch/0"), refs.end()) << page.body;
    EXPECT_EQ(body["records"][player.id]["lunch"]["allSubmissions"][0]["text"], "soup");
    for (const char* bad : {"review/pending?limit=0", "review/pending?limit=x", "review/pending?after=1/2"}) {
        EXPECT_EQ(Get(AdminUrl(bad, reviewer.idToken)).status, 400) << bad;
    }
}

}  // namespace
