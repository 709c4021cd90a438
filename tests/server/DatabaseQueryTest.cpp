// Reads with query parameters: shallow reads, and children chosen by their order.
#include "ServerFixture.h"

namespace {

using Ordered = nlohmann::ordered_json;

// Each call signs up a fresh account, as the static counter gives every address its own number.
// The role is granted straight through the core, after the account's token was issued, so the
// tests rely on that same token gaining admin rights without a new sign-in.
Account Admin() {
    static int counter = 0;
    Account admin = SignUp("query-admin" + std::to_string(++counter) + "@example.com");
    EXPECT_TRUE(TestServer::Get().core().SetRole(Core::Identity::Admin(), admin.id, "admin").Ok());
    return admin;
}

// Children whose order values span every kind, in the documented order: null (no score),
// false, true, numbers, texts, objects.
const char* const scores = R"({
  "a": {"score": 3},
  "b": {"score": 1},
  "c": {"score": "m"},
  "d": {"other": 1},
  "e": {"score": true},
  "f": {"score": false},
  "g": {"score": {"x": 1}},
  "h": {"score": 1},
  "2": {"score": "a"},
  "10": {"score": 2.5}
})";

// Parses with ordered_json, which keeps members in the order they were sent; the ordinary Json
// type sorts its keys and would hide a wrong order. Parsing does not throw: a broken body becomes
// a discarded value, which is no object, so the comparison then fails with the body in its
// message.
std::vector<std::string> KeysInOrder(const std::string& body) {
    std::vector<std::string> keys;
    const Ordered value = Ordered::parse(body, nullptr, false);
    if (!value.is_object()) return {"<not an object: " + body + ">"};
    for (const auto& [key, child] : value.items()) keys.push_back(key);
    return keys;
}

TEST(DatabaseQuery, ChildrenAreChosenInTheirOrder) {
    const Account admin = Admin();
    ASSERT_EQ(Put(DbUrl("Scores", admin.idToken), scores).status, 200);
    ASSERT_EQ(Put(DbUrl("Values", admin.idToken), R"({"x": 3, "y": "t", "z": 1, "w": true})").status, 200);
    // DbUrl's result already carries a query with the token, so further parameters are joined with
    // an ampersand.
    const std::string scoresUrl = DbUrl("Scores", admin.idToken) + "&";
    const std::string valuesUrl = DbUrl("Values", admin.idToken) + "&";
    struct Case {
        std::string url;
        std::vector<std::string> keys;
    };
    // The value of orderBy is itself JSON, so the quotes belong to it: %22 is a percent-encoded
    // double quote.
    const std::string byScore = "orderBy=%22score%22";
    // Keys that are whole numbers sort first and by value, so "2" comes before "10"; text keys
    // follow. Equal scores fall back to key order: b and h both hold 1, so b leads. Bounds work
    // across kinds: startAt=2 keeps 2.5 and 3 and also the texts and the object behind them, while
    // endAt=true stops before the numbers. limitToLast picks from the end but still answers in
    // ascending order.
    const std::vector<Case> cases = {
        {scoresUrl + "orderBy=%22$key%22", {"2", "10", "a", "b", "c", "d", "e", "f", "g", "h"}},
        {scoresUrl + "orderBy=%22$key%22&startAt=%22b%22&endAt=%22d%22", {"b", "c", "d"}},
        {scoresUrl + "orderBy=%22$key%22&limitToFirst=3", {"2", "10", "a"}},
        {scoresUrl + "orderBy=%22$key%22&limitToLast=2", {"g", "h"}},
        {scoresUrl + "orderBy=%22$key%22&equalTo=%2210%22", {"10"}},
        {scoresUrl + byScore, {"d", "f", "e", "b", "h", "10", "a", "2", "c", "g"}},
        {scoresUrl + byScore + "&startAt=1&endAt=3", {"b", "h", "10", "a"}},
        {scoresUrl + byScore + "&startAt=2", {"10", "a", "2", "c", "g"}},
        {scoresUrl + byScore + "&endAt=true", {"d", "f", "e"}},
        {scoresUrl + byScore + "&equalTo=1", {"b", "h"}},
        {scoresUrl + byScore + "&equalTo=null", {"d"}},
        {scoresUrl + byScore + "&equalTo=false", {"f"}},
        {scoresUrl + byScore + "&startAt=%22a%22&endAt=%22z%22", {"2", "c"}},
        {scoresUrl + byScore + "&startAt=1&limitToFirst=2", {"b", "h"}},
        {scoresUrl + byScore + "&endAt=3&limitToLast=2", {"10", "a"}},
        {scoresUrl + byScore + "&equalTo=7", {}},
        {valuesUrl + "orderBy=%22$value%22", {"w", "z", "x", "y"}},
        {valuesUrl + "orderBy=%22$value%22&startAt=2", {"x", "y"}},
    };
    for (const Case& c : cases) {
        const HttpResponse response = Get(c.url);
        EXPECT_EQ(response.status, 200) << c.url << ": " << response.body;
        // For equalTo=7 the expected list is empty, which KeysInOrder returns only for an empty
        // object; a null answer would yield its "not an object" entry and fail.
        EXPECT_EQ(KeysInOrder(response.body), c.keys) << c.url << ": " << response.body;
    }
    // Comparing Json values ignores member order, so this checks only that the chosen child
    // arrives with its content.
    EXPECT_EQ(Body(Get(scoresUrl + byScore + "&equalTo=3")), Json::parse(R"({"a":{"score":3}})")) << "values are sent";
    // A shallow read answers with each child's key and the value true in place of its content.
    Json keys = Json::object();
    for (const char* key : {"2", "10", "a", "b", "c", "d", "e", "f", "g", "h"}) keys[key] = true;
    EXPECT_EQ(Body(Get(scoresUrl + "shallow=true")), keys);
    EXPECT_EQ(Get(DbUrl("Scores/a/score", admin.idToken) + "&shallow=true").body, "3") << "a shallow leaf is its value";
    const std::string nested = DbUrl("Nested", admin.idToken);
    ASSERT_EQ(Put(nested, R"({"p":{"s":{"n":2}},"q":{"s":{"n":1}}})").status, 200);
    // The order may come from a path below each child: s/n is 2 in p and 1 in q, so q comes first,
    // the reverse of key order.
    EXPECT_EQ(KeysInOrder(Get(nested + "&orderBy=%22s/n%22").body), (std::vector<std::string>{"q", "p"}));
}

TEST(DatabaseQuery, InvalidCombinationsSayWhy) {
    const Account admin = Admin();
    const std::string url = DbUrl("Scores", admin.idToken) + "&";
    struct Case {
        std::string parameters;
        std::string error;  // a part of the answer's "error"
    };
    // Each entry breaks one rule. For example, orderBy=score lacks the JSON quotes, startAt=1 is a
    // number where keys are compared as strings, and %7B%7D is an encoded empty object, which
    // cannot be a bound.
    const std::vector<Case> cases = {
        {"limitToFirst=2", "orderBy must be defined"},
        {"orderBy=score", "orderBy must be a JSON string"},
        {"orderBy=%22$priority%22", "no priorities"},
        {"orderBy=%22a$b%22", "orderBy names no child path"},
        {"orderBy=%22$key%22&startAt=1", "must be strings"},
        {"orderBy=%22$value%22&equalTo=1&startAt=0", "equalTo cannot be used with startAt"},
        {"orderBy=%22$value%22&limitToFirst=1&limitToLast=1", "cannot be used together"},
        {"orderBy=%22$value%22&limitToFirst=0", "positive integer"},
        {"orderBy=%22$value%22&limitToLast=x", "positive integer"},
        {"orderBy=%22$value%22&startAt=%7B%7D", "JSON number, boolean, string or null"},
        {"shallow=true&orderBy=%22$key%22", "shallow cannot be used"},
        {"shallow=yes", "shallow must be true or false"},
    };
    for (const Case& c : cases) {
        const HttpResponse response = Get(url + c.parameters);
        EXPECT_EQ(response.status, 400) << c.parameters << ": " << response.body;
        // With no "error" member the fallback is an empty text, in which none of the expected
        // parts is found, so a refusal without a reason fails too.
        EXPECT_NE(Body(response).value("error", "").find(c.error), std::string::npos)
            << c.parameters << ": " << response.body;
    }
    EXPECT_EQ(Http(HttpCall{"PUT", url + "orderBy=%22$key%22", "1", {}, ""}).status, 400) << "queries are for reads";
    // A plain Get is enough here, since a refusal is an ordinary answer that ends; a stream that
    // did open would run into the client's time limit.
    const HttpResponse stream = Get(url + "shallow=true", {"Accept: text/event-stream"});
    EXPECT_EQ(stream.status, 400) << "a shallow read is not streamed";
}

// The next event that is no keep-alive.
std::optional<StreamEvent> NextChange(EventStreamReader& stream) {
    // An empty result, from a timeout or an ended stream, is passed on so that the loop ends.
    // Every keep-alive starts a new wait with the full default timeout.
    while (true) {
        std::optional<StreamEvent> event = stream.Next();
        if (!event || event->name != "keep-alive") return event;
    }
}

TEST(DatabaseQuery, AStreamOfAQueryShowsTheChosenChildren) {
    const Account admin = Admin();
    const std::string path = "Board";
    // The data must be there before the stream opens, because the first event is a put with the
    // query's present result.
    ASSERT_EQ(Put(DbUrl(path, admin.idToken), R"({"a":{"score":1},"b":{"score":2},"c":{"score":3}})").status, 200);
    EventStreamReader stream(DbUrl(path, admin.idToken) + "&orderBy=%22score%22&limitToFirst=2");
    std::optional<StreamEvent> first = NextChange(stream);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "put");
    EXPECT_EQ(Json::parse(first->data), Json::parse(R"({"path":"/","data":{"a":{"score":1},"b":{"score":2}}})"));

    ASSERT_EQ(Put(DbUrl(path + "/c/score", admin.idToken), "4").status, 200);  // outside the first two
    // With score 0, d moves to the front, so the first two change from a and b to d and a. The
    // patch therefore holds d's content and a null for b, which has left the query; a is unchanged
    // and not sent. As this is the next event after the put, it also proves that the write to c
    // sent nothing.
    ASSERT_EQ(Put(DbUrl(path + "/d", admin.idToken), R"({"score":0})").status, 200);
    std::optional<StreamEvent> change = NextChange(stream);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->name, "patch") << "the change outside the query sent nothing";
    EXPECT_EQ(Json::parse(change->data), Json::parse(R"({"path":"/","data":{"b":null,"d":{"score":0}}})"));
}

}  // namespace
