/*
 * Drives the database's REST interface over HTTP and checks its access rules, searches,
 * conditional writes and repeated writes. Each test signs up its own accounts, puts their ids and
 * tokens into URLs, and compares the status and body of the answers. After refused writes the
 * tests mostly read the stored value back, because a status alone would not show that nothing
 * changed. Many steps depend on the value or tag left by the step before, so their order within a
 * test matters.
 */
#include "ServerFixture.h"

namespace {

std::string Unique(const std::string& name) {
    static int counter = 0;
    return name + std::to_string(++counter) + "@example.com";
}

HttpResponse Delete(const std::string& url, std::vector<std::string> headers = {}) {
    return Http(HttpCall{"DELETE", url, "", std::move(headers), ""});
}

TEST(DatabaseApi, PutGetAndDeleteKeepTheDatabaseRules) {
    const Account player = SignUp(Unique("player"));
    const std::string url = DbUrl("PlayerData/" + player.id, player.idToken);

    // Two of the four fields are empty containers, so only coin and playerName are left to read
    // back.
    const HttpResponse put = Put(url, R"({"coin":5,"friends":[],"menu":{},"playerName":"p"})");
    ASSERT_EQ(put.status, 200) << put.body;
    EXPECT_EQ(Get(url).body, R"({"coin":5,"playerName":"p"})") << "empty lists and objects are dropped";
    EXPECT_EQ(Get(DbUrl("PlayerData/" + player.id + "/coin", player.idToken)).body, "5");

    ASSERT_EQ(Delete(url).status, 200);
    // Reading a deleted record is not an error: the answer is 200 with the JSON value null, not
    // 404.
    const HttpResponse gone = Get(url);
    EXPECT_EQ(gone.status, 200);
    EXPECT_EQ(gone.body, "null");
}

TEST(DatabaseApi, RefusalsAndBadRequests) {
    const Account player = SignUp(Unique("refused"));
    const Account other = SignUp(Unique("other"));
    // The other record starts at coin 1, so the refused write of coin 0 in the table would show in
    // the read after the loop.
    WriteRecord(other, {{"coin", 1}});
    struct Case {
        const char* what;
        std::string method;
        std::string url;
        std::string body;
        long status;
        std::string error;  // a part of the answer's "error"
    };
    // The statuses follow the reason: 401 when the rules or the token refuse the caller, 400 when
    // the request itself is malformed, 405 for a method that is not offered. A URL built without a
    // token stands for an anonymous caller.
    const std::vector<Case> cases = {
        {"another player's record", "GET", DbUrl("PlayerData/" + other.id, player.idToken), "", 401,
         "Permission denied"},
        {"write another's record", "PUT", DbUrl("PlayerData/" + other.id, player.idToken), "{\"coin\":0}", 401,
         "Permission denied"},
        {"anonymous read", "GET", DbUrl("PlayerData/" + player.id), "", 401, "Permission denied"},
        {"only the admin writes", "PUT", DbUrl("QuestConstants/default_id", player.idToken), "{\"week\":2}", 401,
         "Permission denied"},
        {"unknown token", "GET", DbUrl("PlayerData/" + player.id, "not-a-token"), "", 401, "Auth token is invalid"},
        {"bad key", "GET", DbUrl("PlayerData/a$b", player.idToken), "", 400, "$"},
        {"bad JSON", "PUT", DbUrl("PlayerData/" + player.id, player.idToken), "{coin:", 400, "bad value"},
        {"no body", "PUT", DbUrl("PlayerData/" + player.id, player.idToken), "", 400, "needs a JSON body"},
        {"unknown parameter", "GET", DbUrl("Version") + "?callback=f", "", 400, "callback"},
        {"other method", "OPTIONS", DbUrl("PlayerData/" + player.id, player.idToken), "", 405, "PATCH and DELETE"},
    };
    for (const Case& c : cases) {
        const HttpResponse response = Http(HttpCall{c.method, c.url, c.body, {}, ""});
        EXPECT_EQ(response.status, c.status) << c.what << ": " << response.body;
        // A missing "error" field reads as empty text, in which no expected part is found, so the
        // case fails with the whole body printed.
        EXPECT_NE(Body(response).value("error", "").find(c.error), std::string::npos)
            << c.what << ": " << response.body;
    }
    EXPECT_EQ(Get(DbUrl("PlayerData/" + other.id, other.idToken)).body, R"({"coin":1})")
        << "refused writes change nothing";

    // No token is sent. The quotes belong to the body, because the answer is a JSON string.
    const HttpResponse version = Get(DbUrl("Version"));
    EXPECT_EQ(version.status, 200) << "anyone reads the version";
    EXPECT_EQ(version.body, "\"1.0\"");
}

// The refused attempts come first, while the shield is still 1. The one allowed hit turns it to 0,
// and the final reads check what that hit changed in both records.
TEST(DatabaseApi, FriendWritesOnlyAsARaidDoes) {
    const Account victim = SignUp(Unique("victim"));
    const Account raider = SignUp(Unique("raider"));
    WriteRecord(victim, {{"coin", 100}, {"shield", 1}, {"playerName", victim.email}});
    // Listing the victim among the raider's friends is what opens the victim's record to the
    // raider. No charge is written here, yet the last check reads one.
    WriteRecord(raider, {{"coin", 5}, {"friends", Json::array({{{"playerId", victim.id}}})}});
    const std::string url = DbUrl("PlayerData/" + victim.id, raider.idToken);

    EXPECT_EQ(Get(url).status, 200) << "a friend's record is readable";
    // Takes 40 coins while leaving the shield at 1, so no hit on the shield goes with it.
    EXPECT_EQ(Put(url, Json{{"coin", 60}, {"shield", 1}, {"playerName", victim.email}}.dump()).status, 401)
        << "coins are taken by a hit only";
    // A path below the record must not be a way round the rule for the whole record; the DELETE
    // that follows tries the same with a removal.
    EXPECT_EQ(Put(DbUrl("PlayerData/" + victim.id + "/coin", raider.idToken), "0").status, 401);
    HttpCall removal;
    removal.method = "DELETE";
    removal.url = DbUrl("PlayerData/" + victim.id + "/coin", raider.idToken);
    EXPECT_EQ(Http(removal).status, 401);
    // The shield change alone would be accepted, as the next write shows; the changed name is what
    // spoils this one.
    EXPECT_EQ(Put(url, Json{{"coin", 100}, {"shield", 0}, {"playerName", "renamed"}}.dump()).status, 401);
    EXPECT_EQ(Put(url, Json{{"coin", 100}, {"shield", 0}, {"playerName", victim.email}}.dump()).status, 200)
        << "the shield takes the hit";
    EXPECT_EQ(Put(url, Json{{"coin", 100}, {"shield", 0}, {"playerName", victim.email}}.dump()).status, 401)
        << "nothing more to write, and no charge left";
    const Json stored = Body(Get(DbUrl("PlayerData/" + victim.id, victim.idToken)));
    EXPECT_EQ(stored["coin"], 100);
    EXPECT_EQ(stored["shield"], 0);
    // The raider sent writes to the victim's record only, so the server itself changed the
    // raider's record as part of the accepted hit.
    EXPECT_EQ(Body(Get(DbUrl("PlayerData/" + raider.id, raider.idToken)))["charge"], 0) << "the hit took the charge";
}

TEST(DatabaseApi, FriendSearchGivesKeysOnly) {
    const Account wanted = SignUp(Unique("wanted"));
    const Account searcher = SignUp(Unique("searcher"));
    WriteRecord(wanted, {{"coin", 7}, {"playerName", wanted.email}});
    // The URL already has a query because of the token, so the search is added with "&". %22 is a
    // double quote: orderBy and equalTo both take JSON, and a name must arrive as a quoted string.
    const std::string base = DbUrl("PlayerData", searcher.idToken) + "&orderBy=%22playerName%22&equalTo=";

    const HttpResponse found = Get(base + "%22" + wanted.email + "%22");
    ASSERT_EQ(found.status, 200) << found.body;
    // The value under the key is true in place of the record, so the searcher does not learn the 7
    // coins.
    EXPECT_EQ(Body(found), Json({{wanted.id, true}}));
    EXPECT_EQ(Body(Get(base + "%22nobody%40example.com%22")), Json::object());
    // A bare 5 is valid JSON but a number, so the rules refuse it with 401. The next line's string
    // is never closed, so it fails earlier, as malformed, with 400.
    EXPECT_EQ(Get(base + "5").status, 401) << "only the search by a name's text is allowed";
    EXPECT_EQ(Get(base + "%22x").status, 400) << "equalTo must be JSON";
    EXPECT_EQ(Get(DbUrl("PlayerData", searcher.idToken) + "&orderBy=%22coin%22&equalTo=%227%22").status, 401)
        << "only the name search is allowed";
    EXPECT_EQ(Get(DbUrl("PlayerData") + "?orderBy=%22playerName%22&equalTo=%22a%40b.c%22").status, 401);
}

TEST(DatabaseApi, ConditionalWritesCompareETags) {
    const Account player = SignUp(Unique("etag"));
    const std::string url = DbUrl("PlayerData/" + player.id, player.idToken);
    const std::vector<std::string> askTag = {"X-Firebase-ETag: true"};

    const HttpResponse empty = Get(url, askTag);
    ASSERT_TRUE(empty.headers.contains("etag")) << "absent values have a tag too";
    // Sending the tag of the absent value makes this a write that succeeds only while nothing is
    // stored.
    const HttpResponse first = Put(url, R"({"coin":1})", {"if-match: " + empty.headers.at("etag")});
    ASSERT_EQ(first.status, 200) << first.body;
    ASSERT_TRUE(first.headers.contains("etag"));
    const std::string tag = first.headers.at("etag");
    EXPECT_EQ(Get(url, askTag).headers.at("etag"), tag) << "the write's tag is the stored value's";

    const HttpResponse matched = Put(url, R"({"coin":2})", {"if-match: " + tag});
    ASSERT_EQ(matched.status, 200);
    const std::string newTag = matched.headers.at("etag");
    EXPECT_NE(newTag, tag);

    struct Case {
        const char* what;
        std::string method;
        std::string body;
    };
    // Both calls send the tag of coin 1 while coin 2 is stored. The 412 answer carries the value
    // and its tag, so a client can retry without another read.
    for (const Case& stale : {Case{"PUT", "PUT", R"({"coin":3})"}, Case{"DELETE", "DELETE", ""}}) {
        const HttpResponse refused = Http(HttpCall{stale.method, url, stale.body, {"if-match: " + tag}, ""});
        EXPECT_EQ(refused.status, 412) << stale.what;
        EXPECT_EQ(refused.body, R"({"coin":2})") << stale.what << ": the answer carries the current value";
        EXPECT_EQ(refused.headers.at("etag"), newTag) << stale.what << ": and its tag";
    }
    EXPECT_EQ(Get(url).body, R"({"coin":2})");
    // newTag is used as the server sent it; the added quotes are the form HTTP gives to entity
    // tags.
    EXPECT_EQ(Http(HttpCall{"DELETE", url, "", {"if-match: \"" + newTag + "\""}, ""}).status, 200)
        << "a quoted tag matches too";
    EXPECT_EQ(Get(url).body, "null");
}

// A write sent again with its id (its answer was lost) is done once; the value after it is
// what the second answer says.
TEST(DatabaseApi, AWriteSentAgainWithItsIdIsDoneOnce) {
    const Account player = SignUp(Unique("again"));
    const Account other = SignUp(Unique("other"));
    const std::string url = DbUrl("PlayerData/" + player.id, player.idToken);
    const HttpResponse start = Put(url, R"({"coin":2000})", {"X-Firebase-ETag: true"});
    ASSERT_EQ(start.status, 200);
    // Once the first PUT is done, this if-match is stale. The repeat can therefore succeed only
    // because its id is recognised before the tag is judged.
    const std::vector<std::string> upgrade = {"if-match: " + start.headers.at("etag"), "X-Write-Id: upgrade-1"};
    ASSERT_EQ(Put(url, R"({"coin":1600})", upgrade).status, 200);
    const HttpResponse again = Put(url, R"({"coin":1600})", upgrade);
    EXPECT_EQ(again.status, 200) << "not 412: it was done";
    EXPECT_EQ(again.body, R"({"coin":1600})");
    EXPECT_EQ(again.headers.at("etag"), Get(url, {"X-Firebase-ETag: true"}).headers.at("etag"));

    // Ids are the account's own, and a refused write leaves its id free.
    const std::string othersUrl = DbUrl("PlayerData/" + other.id, other.idToken);
    // The same id from another account must be a fresh write, not taken for a repeat of the first
    // account's; the read after it shows that the value was stored.
    EXPECT_EQ(Put(othersUrl, R"({"coin":5})", {"X-Write-Id: upgrade-1"}).status, 200);
    EXPECT_EQ(Get(othersUrl).body, R"({"coin":5})");
    // start's tag belongs to coin 2000 and 1600 is stored now, so this write fails. The same id
    // then works without the condition, which shows that the refusal was not remembered as done.
    const std::vector<std::string> stale = {"if-match: " + start.headers.at("etag"), "X-Write-Id: upgrade-2"};
    EXPECT_EQ(Put(url, R"({"coin":1})", stale).status, 412);
    EXPECT_EQ(Put(url, R"({"coin":1})", {"X-Write-Id: upgrade-2"}).status, 200);
    EXPECT_EQ(Get(url).body, R"({"coin":1})");
    EXPECT_EQ(Put(url, R"({"coin":1})", {"X-Write-Id: not/an id"}).status, 400);
}

TEST(DatabaseApi, ActivityMarksAreTheCallersOwn) {
    const Account player = SignUp(Unique("active"));
    const Account other = SignUp(Unique("idle"));
    // Both writes use the player's token, and the key is an account id followed by digits. Only
    // the id at the front of the key differs, and it decides the outcome.
    EXPECT_EQ(Put(DbUrl("Activities/" + player.id + "1700000000", player.idToken), "{\"open\":true}").status, 200);
    EXPECT_EQ(Put(DbUrl("Activities/" + other.id + "1700000000", player.idToken), "{\"open\":true}").status, 401);
}

}  // namespace
