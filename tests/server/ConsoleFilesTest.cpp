// The console's static files: what is served, with which type and policy, and what never is.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ServerFixture.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Creates missing parent folders, so js/app.js needs no preparation. The temporary stream closes
// at the end of its statement, which puts the whole text on disk before anyone reads it.
void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class ConsoleFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test runs at the same time apart; the removal after it clears what
        // an earlier process with the same id may have left.
        work = fs::temp_directory_path() / ("mv_console_files_" + std::to_string(getpid()));
        fs::remove_all(work);
        const fs::path console = work / "console";
        WriteFile(console / "index.html", "<!doctype html><title>console</title>");
        WriteFile(console / "js" / "app.js", "export {};");
        WriteFile(console / "style.css", "body{}");
        // From here on come the entries that must not be served: a hidden file, an unknown
        // extension, a file outside the folder and a link inside the folder that points to it.
        WriteFile(console / ".secret.json", "{}");
        WriteFile(console / "notes.exe", "MZ");
        WriteFile(work / "outside.txt", "not for the web");
        fs::create_symlink(work / "outside.txt", console / "link.txt");
        // A second server is started for these tests, because the shared one has no console
        // folder; both work on the same core.
        Server::ServerOptions options = TestServer::Options();
        options.consoleFolder = console.string();
        Core::Result<std::unique_ptr<Server::Server>> listening = Server::Server::Listen(options);
        ASSERT_TRUE(listening.Ok()) << listening.error;
        server = std::move(listening.value);
        ASSERT_TRUE(server->Run(TestServer::Get().core()).Ok());
    }
    static void TearDownTestSuite() {
        // The server goes first, so nothing is serving the folder while it is deleted.
        server.reset();
        fs::remove_all(work);
    }

    // Writes the target to the connection exactly as given, because an HTTP client may resolve
    // "/../" before sending and the server would never see it. Asking to close the connection lets
    // the end of the answer be recognised.
    static std::string RawGet(const std::string& target) {
        return RawExchange(server->Port(), "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 2000ms);
    }

    static inline fs::path work;
    static inline std::unique_ptr<Server::Server> server;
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
        HttpResponse response = Get(server->BaseUrl() + c.path);
        ASSERT_EQ(response.status, 200) << response.body;
        EXPECT_EQ(response.headers.at("content-type"), c.type);
        EXPECT_TRUE(response.body.starts_with(c.start)) << response.body;
        // Indexing gives an empty text for an absent header, so the checks below fail with a
        // message instead of an exception.
        const std::string policy = response.headers["content-security-policy"];
        EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
        EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
        EXPECT_EQ(response.headers["x-content-type-options"], "nosniff");
    }
    // The redirect adds the slash, without which relative links in the page would resolve against
    // the root.
    HttpResponse bare = Get(server->BaseUrl() + "/console");
    EXPECT_EQ(bare.status, 301);
    EXPECT_EQ(bare.headers["location"], "/console/");
}

TEST_F(ConsoleFiles, NothingOutsideThePlainFilesOfTheFolder) {
    // The encoded forms matter as much as the plain ones: %2e is a dot, %2f a slash and %00 a null
    // character, so a check made before decoding would miss them.
    for (const char* target : {"/console/../outside.txt", "/console/%2e%2e/outside.txt", "/console/js/..%2f..%2foutside.txt",
                               "/console//etc/passwd", "/console/link.txt", "/console/.secret.json", "/console/notes.exe",
                               "/console/missing.js", "/console/js", "/console/%00index.html"}) {
        SCOPED_TRACE(target);
        const std::string answer = RawGet(target);
        // Which refusal is given is left open; what counts is that it is no success and that the
        // outside file's text does not appear.
        EXPECT_FALSE(answer.starts_with("HTTP/1.1 200")) << answer;
        EXPECT_EQ(answer.find("not for the web"), std::string::npos) << answer;
    }
    const HttpResponse put = Put(server->BaseUrl() + "/console/index.html", "x");
    EXPECT_EQ(put.status, 405);
}

TEST(ConsoleFilesOff, AServerWithoutAConsoleFolderAnswers404) {
    const HttpResponse response = Get(TestServer::Get().Base() + "/console/");
    EXPECT_EQ(response.status, 404);
    // The answer has to name the --console option, which tells the reader why nothing is served.
    EXPECT_NE(response.body.find("--console"), std::string::npos) << response.body;
}

}  // namespace
