// The console's static files: what is served, with which type and policy, and what never is.
#include <filesystem>

#include "StaticFolderServer.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// All tests here share one folder and one running server, so a test that changed a file would
// change what the next test sees.
class ConsoleFiles : public ::testing::Test {
protected:
    // The folder is filled before Start, and the link goes from inside console to a file beside
    // it. The options lambda can name site without a capture because site is static. server only
    // borrows from site, which owns it.
    static void SetUpTestSuite() {
        site = std::make_unique<StaticFolderServer>("console_files");
        site->Write("console/index.html", "<!doctype html><title>console</title>");
        site->Write("console/js/app.js", "export {};");
        site->Write("console/style.css", "body{}");
        site->Write("console/.secret.json", "{}");
        site->Write("console/notes.exe", "MZ");
        site->Write("outside.txt", "not for the web");
        fs::create_symlink(site->work / "outside.txt", site->work / "console" / "link.txt");
        site->Start([](Server::ServerOptions& options) { options.consoleFolder = (site->work / "console").string(); });
        server = site->server.get();
    }
    static void TearDownTestSuite() { site.reset(); }

    // Sends the target exactly as written. A URL client may fold "/../" before sending, and the
    // server would then not see the path under test.
    static std::string RawGet(const std::string& target) {
        return RawExchange(server->Port(), "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
                           2000ms);
    }

    static inline std::unique_ptr<StaticFolderServer> site;
    static inline Server::Server* server = nullptr;
};

TEST_F(ConsoleFiles, ServesKnownKindsWithTheirTypeAndPolicy) {
    struct Case {
        const char* path;
        const char* type;
        const char* start;
    };
    for (const Case& c : {Case{"/console/", "text/html; charset=utf-8", "<!doctype html>"},
                          Case{"/console/index.html", "text/html; charset=utf-8", "<!doctype html>"},
                          Case{"/console/js/app.js", "text/javascript; charset=utf-8", "export"},
                          Case{"/console/style.css", "text/css; charset=utf-8", "body"}}) {
        SCOPED_TRACE(c.path);
        // Not const, because headers[...] may insert a missing name. A missing policy then reads
        // as empty text and fails the checks below.
        HttpResponse response = Get(server->BaseUrl() + c.path);
        ASSERT_EQ(response.status, 200) << response.body;
        EXPECT_EQ(response.headers.at("content-type"), c.type);
        EXPECT_TRUE(response.body.starts_with(c.start)) << response.body;
        const std::string policy = response.headers["content-security-policy"];
        EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
        EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
        EXPECT_EQ(response.headers["x-content-type-options"], "nosniff");
    }
    // The slash matters to relative links: from /console, "js/app.js" would resolve to /js/app.js,
    // from /console/ to /console/js/app.js.
    HttpResponse bare = Get(server->BaseUrl() + "/console");
    EXPECT_EQ(bare.status, 301);
    EXPECT_EQ(bare.headers["location"], "/console/");
}

TEST_F(ConsoleFiles, NothingOutsideThePlainFilesOfTheFolder) {
    // Encoded forms matter as much as plain ones: "js/..%2f..%2foutside.txt" decodes to
    // js/../../outside.txt, which is the file beside the folder. In "/console//etc/passwd" the
    // rest after the prefix is itself an absolute path, and joining one with std::filesystem drops
    // the folder.
    for (const char* target :
         {"/console/../outside.txt", "/console/%2e%2e/outside.txt", "/console/js/..%2f..%2foutside.txt",
          "/console//etc/passwd", "/console/link.txt", "/console/.secret.json", "/console/notes.exe",
          "/console/missing.js", "/console/js", "/console/%00index.html"}) {
        SCOPED_TRACE(target);
        const std::string answer = RawGet(target);
        // The kinds of refusal may differ, so only 200 is ruled out; the text of outside.txt must
        // not appear under any status.
        EXPECT_FALSE(answer.starts_with("HTTP/1.1 200")) << answer;
        EXPECT_EQ(answer.find("not for the web"), std::string::npos) << answer;
    }
    // The file exists and can be read, so 405 here is about the method and not the path.
    const HttpResponse put = Put(server->BaseUrl() + "/console/index.html", "x");
    EXPECT_EQ(put.status, 405);
}

TEST(ConsoleFilesOff, AServerWithoutAConsoleFolderAnswers404) {
    const HttpResponse response = Get(TestServer::Get().Base() + "/console/");
    EXPECT_EQ(response.status, 404);
    EXPECT_NE(response.body.find("--console"), std::string::npos) << response.body;
}

}  // namespace
