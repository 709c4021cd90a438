// Answers as strict HTTP clients read them, over raw sockets.
#include "ServerFixture.h"

namespace {

using namespace std::chrono_literals;

// Kept as raw text, not parsed, so the tests see the bytes as they were framed, chunk lengths
// included.
struct Answer {
    std::string head;  // status line and fields, through the blank line
    std::string body;  // what came after it

    // A case-sensitive prefix match on a field: "Date: " is enough without knowing the value. The
    // leading line break keeps the text from matching in the middle of a line.
    bool Has(const std::string& field) const { return head.find("\r\n" + field) != std::string::npos; }
};

// Cuts after the first blank line, which stays with the head: in "HTTP/1.1 200 OK\r\n\r\nhi" `end`
// is 15, the head gets 19 characters and the body "hi". Without a blank line all of it counts as
// head, so a failed check still prints what arrived.
Answer Split(const std::string& raw) {
    const size_t end = raw.find("\r\n\r\n");
    if (end == std::string::npos) return {raw, ""};
    return {raw.substr(0, end + 4), raw.substr(end + 4)};
}

TEST(HttpFraming, AnswersAreFramedAsStrictClientsExpect) {
    const Account account = SignUp("framing@example.com");
    const std::string upload = "/v0/b/test-bucket/o?name=" + account.id + "1700000000.jpg";
    // Two parts with the boundary "b": JSON metadata, then the file. Only the four bytes "JPEG"
    // belong in storage.
    const std::string envelope =
        "--b\r\nContent-Type: application/json\r\n\r\n{}\r\n--b\r\nContent-Type: image/jpeg\r\n\r\nJPEG\r\n--b--\r\n";
    struct Case {
        const char* what;
        std::string request;
        std::string status;
        std::vector<std::string> fields;  // each starts a field of the answer
        bool noBody = false;
    };
    // Asking for the close lets RawExchange return as soon as the answer is complete instead of
    // waiting out its timeout. The HTTP/1.0 case leaves this out, since closing is the default
    // there.
    const std::string close = "Host: x\r\nConnection: close\r\n";
    const std::vector<Case> cases = {
        {"HEAD: the GET's length, no body",
         "HEAD /Version.json HTTP/1.1\r\n" + close + "\r\n",
         "200",
         {"Content-Length: 5"},
         true},
        {"HEAD of an error", "HEAD /nothing HTTP/1.1\r\n" + close + "\r\n", "404", {}, true},
        {"absolute-form target", "GET http://x:1/Version.json HTTP/1.1\r\n" + close + "\r\n", "200", {}},
        {"absolute-form target with a query",
         "GET HTTP://x/Version.json?auth= HTTP/1.1\r\n" + close + "\r\n",
         "200",
         {}},
        {"HTTP/1.0 needs no Host", "GET /Version.json HTTP/1.0\r\n\r\n", "200", {}},
        {"accounts take POST", "GET /v1/accounts:signUp HTTP/1.1\r\n" + close + "\r\n", "405", {"Allow: POST"}},
        {"the token endpoint takes POST", "GET /v1/token HTTP/1.1\r\n" + close + "\r\n", "405", {"Allow: POST"}},
        {"uploads take POST",
         "PUT /v0/b/test-bucket/o HTTP/1.1\r\n" + close + "Content-Length: 0\r\n\r\n",
         "405",
         {"Allow: GET, POST"}},
        {"objects take GET",
         "PATCH /v0/b/test-bucket/o/x.jpg HTTP/1.1\r\n" + close + "Content-Length: 0\r\n\r\n",
         "405",
         {"Allow: GET, DELETE"}},
        {"events take POST", "GET /events/v1/log HTTP/1.1\r\n" + close + "\r\n", "405", {"Allow: POST"}},
        {"push registration takes POST", "GET /push/v1/register HTTP/1.1\r\n" + close + "\r\n", "405", {"Allow: POST"}},
        {"an upload marked multipart by its header",
         "POST " + upload + " HTTP/1.1\r\n" + close + "Authorization: Bearer " + account.idToken +
             "\r\nX-Goog-Upload-Protocol: multipart\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
             std::to_string(envelope.size()) + "\r\n\r\n" + envelope,
         "200",
         {}},
        {"a media upload with a multipart body",
         "POST " + upload + " HTTP/1.1\r\n" + close + "Authorization: Bearer " + account.idToken +
             "\r\nContent-Type: multipart/related; boundary=b\r\nContent-Length: " + std::to_string(envelope.size()) +
             "\r\n\r\n" + envelope,
         "400",
         {}},
    };
    for (const Case& c : cases) {
        const Answer answer = Split(RawExchange(TestServer::Get().Port(), c.request, 3000ms));
        // In "HTTP/1.1 200 OK" the five characters from index 8 are " 200 ", so the minor version
        // is left open. An empty head fails the first test, and substr, which throws past the end,
        // is not reached.
        EXPECT_TRUE(answer.head.starts_with("HTTP/1.") && answer.head.substr(8, 5) == " " + c.status + " ")
            << c.what << ": " << answer.head;
        EXPECT_TRUE(answer.Has("Date: ")) << c.what << ": every answer is dated";
        for (const std::string& field : c.fields) EXPECT_TRUE(answer.Has(field)) << c.what << ": " << answer.head;
        // A client that keeps the connection would take stray bytes after a HEAD answer for the
        // start of the next one.
        if (c.noBody) { EXPECT_EQ(answer.body, "") << c.what; }
    }
    // Both upload cases use this name and the refused one runs last, so a stored envelope would
    // show up here in place of the plain file.
    const HttpResponse stored = Get(TestServer::Get().Base() + "/v0/b/test-bucket/o/" + account.id +
                                    "1700000000.jpg?alt=media&auth=" + account.idToken);
    EXPECT_EQ(stored.body, "JPEG") << "the multipart upload stored its file, the refused one nothing";
}

TEST(HttpFraming, StreamsToHttp10ClientsAreNotChunked) {
    const struct {
        const char* version;
        bool chunked;
    } cases[] = {{"HTTP/1.0", false}, {"HTTP/1.1", true}};
    for (const auto& c : cases) {
        const std::string request =
            std::string("GET /Version.json ") + c.version + "\r\nHost: x\r\nAccept: text/event-stream\r\n\r\n";
        // The request does not ask for a close and the stream stays open, so this normally returns
        // when the 500 ms are over, with what had come by then.
        const Answer answer = Split(RawExchange(TestServer::Get().Port(), request, 500ms));
        EXPECT_TRUE(answer.head.starts_with("HTTP/1.1 200")) << c.version << ": " << answer.head;
        EXPECT_TRUE(answer.Has("Date: ")) << c.version;
        // Compared both ways: an HTTP/1.0 client does not know chunking and would read the chunk
        // lengths as event data.
        EXPECT_EQ(answer.Has("Transfer-Encoding: chunked"), c.chunked) << c.version << ": " << answer.head;
        // Chunked, the event comes after its chunk's length.
        EXPECT_EQ(answer.body.starts_with("event: put\n"), !c.chunked) << c.version << ": " << answer.body;
        // Searched for anywhere, because a chunk length may stand before it. The event must still
        // arrive in one piece: a chunk border inside it would break the match.
        EXPECT_NE(answer.body.find("event: put\ndata: {\"path\":\"/\",\"data\":\"1.0\"}\n\n"), std::string::npos)
            << c.version << ": " << answer.body;
    }
}

// Names a client made up are quoted back in the error, whatever bytes they hold.
TEST(HttpFraming, NamesThatAreNotUtf8AreRefusedNotFailed) {
    const std::string base = TestServer::Get().Base();
    // The byte FF never occurs in UTF-8, and C3 opens a two-byte character that 28, an ordinary
    // "(", cannot finish.
    const struct {
        const char* what;
        std::string method;
        std::string url;
        long status;
    } cases[] = {
        {"accounts action", "POST", base + "/v1/accounts:%FF%FE", 404},
        {"admin endpoint", "GET", base + "/admin/v1/%C3%28", 404},
        {"push action", "POST", base + "/push/v1/%FF", 404},
        {"database query parameter", "GET", base + "/Version.json?%FF=1", 400},
    };
    for (const auto& c : cases) {
        // The POST cases carry an empty JSON object, so the name in the address is the only odd
        // thing about them.
        const HttpResponse answer = Http(HttpCall{c.method, c.url, c.method == "POST" ? "{}" : "", {}, ""});
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
        // JSON text has to be valid UTF-8, so quoting the bytes back unchanged would spoil the
        // error itself.
        EXPECT_TRUE(Body(answer).is_object()) << c.what << ": the error is JSON: " << answer.body;
    }
}

}  // namespace
