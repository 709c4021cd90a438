// The game's web build under /play/: types, the policy that lets its WebAssembly run, cache
// headers by name, precompressed files by what the client accepts, and the redirects.
#include "StaticFolderServer.h"

namespace {

using namespace std::chrono_literals;

// All tests of the suite share one server, started once and held in a static member; they must
// leave its files as they are. The files' contents name their encoding, so a body shows which
// variant was picked.
class GameFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        site = std::make_unique<StaticFolderServer>("game_files");
        site->Write("play/index.html", "<!doctype html><title>game</title>");
        site->Write("play/sw.js", "self.addEventListener('fetch', () => {});");
        site->Write("play/manifest.json", "{\"name\": \"Meal Village\"}");
        // The wasm file has both compressed variants, the script below only gzip, so that falling
        // back from brotli can be tested. The variants are plain text rather than real compressed
        // data, which works because the test client never asks libcurl to decode bodies.
        site->Write("play/mealvillage.0123abcd.wasm", "plain wasm");
        site->Write("play/mealvillage.0123abcd.wasm.br", "brotli wasm");
        site->Write("play/mealvillage.0123abcd.wasm.gz", "gzip wasm");
        site->Write("play/mealvillage.0123abcd.js", "plain js");
        site->Write("play/mealvillage.0123abcd.js.gz", "gzip js");
        // The files must be in place before this. The web folder is the play folder itself, whose
        // content the server offers under /play/.
        site->Start([](Server::ServerOptions& options) { options.webFolder = (site->work / "play").string(); });
    }
    // Destroys the server at the end of the suite rather than with the program's other static
    // objects.
    static void TearDownTestSuite() { site.reset(); }
    static std::string Url(const std::string& path) { return site->server->BaseUrl() + path; }

    static inline std::unique_ptr<StaticFolderServer> site;
};

TEST_F(GameFiles, ServesEachFileWithItsTypeCachingAndEncoding) {
    struct Case {
        const char* name;
        const char* path;
        const char* acceptEncoding;
        const char* type;
        const char* body;
        const char* encoding;  // empty: none
        const char* cache;
    };
    // One year in seconds, 365 * 86400. It is expected for the names with a hash-like part, such
    // as mealvillage.0123abcd.wasm; the page, the service worker and the manifest keep their names
    // and must be checked again on each use.
    const char* const immutable = "public, max-age=31536000, immutable";
    // The choice depends on the header and on the files present. "gzip, br;q=0" rules brotli out,
    // so the .gz file is sent; "br, gzip" for the script finds no .br file and also ends at .gz;
    // the service worker has no variant at all and goes out plain although gzip is accepted.
    for (const Case& c : {
             Case{"the page", "/play/", "", "text/html; charset=utf-8", "<!doctype html><title>game</title>", "",
                  "no-cache"},
             Case{"the service worker", "/play/sw.js", "gzip", "text/javascript; charset=utf-8",
                  "self.addEventListener('fetch', () => {});", "", "no-cache"},
             Case{"a manifest is a file, not a database path", "/play/manifest.json", "",
                  "application/json; charset=utf-8", "{\"name\": \"Meal Village\"}", "", "no-cache"},
             Case{"brotli first", "/play/mealvillage.0123abcd.wasm", "gzip, deflate, br", "application/wasm",
                  "brotli wasm", "br", immutable},
             Case{"gzip when brotli is not taken", "/play/mealvillage.0123abcd.wasm", "gzip, br;q=0",
                  "application/wasm", "gzip wasm", "gzip", immutable},
             Case{"gzip when there is no brotli file", "/play/mealvillage.0123abcd.js", "br, gzip",
                  "text/javascript; charset=utf-8", "gzip js", "gzip", immutable},
             Case{"plain without Accept-Encoding", "/play/mealvillage.0123abcd.wasm", "", "application/wasm",
                  "plain wasm", "", immutable},
         }) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> headers;
        // An empty entry means that no Accept-Encoding header is sent, not an empty one.
        if (*c.acceptEncoding) headers.push_back(std::string("Accept-Encoding: ") + c.acceptEncoding);
        HttpResponse response = Get(Url(c.path), headers);
        ASSERT_EQ(response.status, 200) << response.body;
        EXPECT_EQ(response.headers["content-type"], c.type);
        EXPECT_EQ(response.body, c.body);
        // Looking up a missing header in the map gives an empty text, which is just what the cases
        // without an encoding expect.
        EXPECT_EQ(response.headers["content-encoding"], c.encoding);
        EXPECT_EQ(response.headers["cache-control"], c.cache);
        // Expected on plain answers as well: without it a shared cache could hand one client's
        // encoding to another that does not accept it.
        EXPECT_EQ(response.headers["vary"], "Accept-Encoding");
        const std::string policy = response.headers["content-security-policy"];
        for (const char* part : {"default-src 'none'", "script-src 'self' 'wasm-unsafe-eval'", "connect-src 'self'",
                                 "worker-src 'self'"}) {
            EXPECT_NE(policy.find(part), std::string::npos) << policy;
        }
    }
}

TEST_F(GameFiles, AnUnchangedFileCostsA304) {
    HttpResponse first = Get(Url("/play/index.html"));
    ASSERT_EQ(first.status, 200);
    const std::string tag = first.headers["etag"];
    ASSERT_FALSE(tag.empty());
    // Sending the tag back asks for the body only if the file has changed, so the answer is a bare
    // 304.
    HttpResponse again = Get(Url("/play/index.html"), {"If-None-Match: " + tag});
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.empty());
    // If both variants had the same tag, a cache could take its brotli copy as confirmed when the
    // plain file was meant.
    HttpResponse compressed = Get(Url("/play/mealvillage.0123abcd.wasm"), {"Accept-Encoding: br"});
    EXPECT_NE(compressed.headers["etag"], Get(Url("/play/mealvillage.0123abcd.wasm")).headers["etag"])
        << "each encoding is a representation of its own";
}

TEST_F(GameFiles, TheServersAddressAndTheBarePrefixLeadToThePage) {
    // The client does not follow redirects, so the status and the location are those of the first
    // answer. The root's redirect is temporary (302), the one that adds the missing slash is
    // permanent (301).
    HttpResponse root = Get(Url("/"));
    EXPECT_EQ(root.status, 302);
    EXPECT_EQ(root.headers["location"], "/play/");
    HttpResponse bare = Get(Url("/play"));
    EXPECT_EQ(bare.status, 301);
    EXPECT_EQ(bare.headers["location"], "/play/");
    EXPECT_EQ(Put(Url("/play/index.html"), "x").status, 405);
    EXPECT_EQ(Get(Url("/play/../console/")).status, 404);
}

// Uses the shared test server, which runs without a web folder, instead of the fixture's own.
TEST(GameFilesOff, AServerWithoutAWebBuildSaysHowToMakeOne) {
    const HttpResponse response = Get(TestServer::Get().Base() + "/play/");
    EXPECT_EQ(response.status, 404);
    EXPECT_NE(response.body.find("--web"), std::string::npos) << response.body;
    EXPECT_EQ(Get(TestServer::Get().Base() + "/").status, 404) << "no redirect to a game that is not there";
}

}  // namespace
