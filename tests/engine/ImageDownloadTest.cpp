/*
 * Runs ImageDownload against real files in a temporary folder and real HTTP exchanges on loopback.
 * A fetch returns at once, and its answer waits in the CompletionQueue until the test thread calls
 * RunPending, so the tests poll that queue against a deadline. The fixture supplies the picture,
 * the folder and the polling loop, while LoopbackServer plays the remote side from its own thread.
 * Results are judged by the decoded pixels or by a fragment of the error text.
 */
#include "engine/ImageDownload.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>

#include "engine/CompletionQueue.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Answers each request on loopback with the canned response for its path; a silent one takes
// connections into its backlog and never answers them.
class LoopbackServer {
public:
    // The socket is already listening when the constructor returns, so Url can be used at once,
    // even before the serving thread first runs.
    explicit LoopbackServer(std::map<std::string, std::string> responses, bool answers = true)
        : responses(std::move(responses)) {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroing leaves the port at 0, which makes the kernel pick a free one; getsockname then
        // reads back which one it was.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(listener, 8);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        // Without the thread the kernel still completes connections into the backlog, so a client
        // connects and then waits for a reply.
        if (answers) thread = std::thread([this] { Serve(); });
    }
    // The order matters: shutdown makes the blocked accept fail so that Serve returns, join waits
    // for that, and only then is the descriptor closed, so the thread cannot touch a number that
    // has been reused.
    ~LoopbackServer() {
        ::shutdown(listener, SHUT_RDWR);
        if (thread.joinable()) thread.join();
        ::close(listener);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

private:
    // Handles one connection at a time and closes it after the reply, as the canned "Connection:
    // close" headers announce.
    void Serve() {
        for (;;) {
            int client = ::accept(listener, nullptr, nullptr);
            if (client < 0) return;
            std::string request;
            char buffer[4096];
            // A request may arrive in several pieces, so reading goes on until the blank line that
            // ends the headers, or until the client closes or fails.
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t got = ::read(client, buffer, sizeof buffer);
                if (got <= 0) break;
                request.append(buffer, static_cast<size_t>(got));
            }
            // For "GET /gone.png?token=secret HTTP/1.1" start is 4 and the next space is at 26,
            // giving the 22 characters of the target. An empty request has no space: npos + 1
            // wraps to 0, the path is empty and the reply is the 500 below.
            auto start = request.find(' ') + 1;
            auto path = request.substr(start, request.find(' ', start) - start);
            // Responses are keyed by bare path; without a '?' find gives npos and the whole path
            // stays.
            path = path.substr(0, path.find('?'));
            auto it = responses.find(path);
            std::string reply = it != responses.end()
                                    ? it->second
                                    : "HTTP/1.1 500 Unknown\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }
    // Read by the serving thread without a lock, so it must not change after construction.
    std::map<std::string, std::string> responses;
    int listener = -1;
    int port = 0;
    std::thread thread;
};

// Each extra header must bring its own line ending, because the blank line that closes the header
// block follows directly.
std::string HttpReply(const std::string& status, const std::string& body, const std::string& headers = "") {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           headers + "\r\n" + body;
}

// Gives each test a fresh folder with one valid PNG and one text file, plus a queue that the test
// itself has to run.
class ImageDownloadTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX inside this string, so folder may be set only after the
        // call.
        std::string pattern = (fs::temp_directory_path() / "mv-download-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        ASSERT_TRUE(SavePng(picture, folder / "my photo.png"));
        std::ofstream(folder / "notes.txt") << "not a picture";
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs the frame thread's queue until the download has answered.
    DownloadResult FetchAndWait(const std::string& address) {
        std::optional<DownloadResult> result;
        download.Fetch(address, [&](DownloadResult r) { result = std::move(r); });
        // A callback made from inside Fetch would already have filled the result here.
        EXPECT_FALSE(result) << "the answer must come through the queue";
        auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!result && std::chrono::steady_clock::now() < deadline) {
            queue.RunPending();
            if (!result) std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(result) << "no answer for " << address;
        // A timeout has been recorded as a failure by now; the default result lets the caller go
        // on to its own checks.
        return result.value_or(DownloadResult{});
    }

    // Four RGBA pixels with alpha 255, 255, 128 and 0. The comparisons cover all bytes, so the
    // colour 10, 11, 12 under the fully transparent pixel must survive as well.
    Picture picture{2, 2, {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 128, 10, 11, 12, 0}};
    fs::path folder;
    CompletionQueue queue;
    // Built from queue, so it is declared after it; members are destroyed in reverse, so the
    // download goes first.
    ImageDownload download{queue};
};

TEST_F(ImageDownloadTest, ReadsLocalFileAddresses) {
    std::string path = (folder / "my%20photo.png").string();
    for (const auto& address : {"file://" + path, "file://localhost" + path, "FILE://" + path}) {
        auto result = FetchAndWait(address);
        // A fatal check, because the lines below dereference the picture.
        ASSERT_TRUE(result.picture) << address << ": " << result.error;
        EXPECT_TRUE(result.error.empty());
        EXPECT_EQ(result.picture->rgba, picture.rgba);
    }
}

TEST_F(ImageDownloadTest, ReportsWhatWentWrong) {
    // One case for each way to fail: no such file, a file that does not decode, a host other than
    // this machine, an unsupported scheme, and no scheme.
    const std::pair<std::string, std::string> cases[] = {
        {"file://" + (folder / "missing.png").string(), "missing.png"},
        {"file://" + (folder / "notes.txt").string(), "not a usable picture"},
        {"file://example.com/etc/picture.png", "only local files can be read"},
        {"ftp://example.com/a.png", "only http, https and file addresses are supported"},
        {"photo.png", "only http, https and file addresses are supported"},
    };
    for (const auto& [address, fragment] : cases) {
        auto result = FetchAndWait(address);
        EXPECT_FALSE(result.picture) << address;
        EXPECT_NE(result.error.find(fragment), std::string::npos) << address << ": " << result.error;
    }
}

TEST_F(ImageDownloadTest, DownloadsOverHttp) {
    auto png = EncodePng(picture);
    // The redirect to /ok.png is relative and stays on this server, while the one to a file
    // address must end in an error. /huge.png announces 30000000 bytes but sends no body, so
    // "larger than" can only come from the announced length.
    LoopbackServer server({
        {"/ok.png", HttpReply("200 OK", std::string(png.begin(), png.end()))},
        {"/moved.png", HttpReply("302 Found", "", "Location: /ok.png\r\n")},
        {"/gone.png", HttpReply("404 Not Found", "no such picture")},
        {"/page.html", HttpReply("200 OK", "<html>hello</html>")},
        {"/to-file.png", HttpReply("302 Found", "", "Location: file:///etc/passwd\r\n")},
        {"/huge.png", "HTTP/1.1 200 OK\r\nContent-Length: 30000000\r\nConnection: close\r\n\r\n"},
    });
    for (const char* path : {"/ok.png", "/moved.png"}) {
        auto result = FetchAndWait(server.Url(path));
        ASSERT_TRUE(result.picture) << path << ": " << result.error;
        EXPECT_EQ(result.picture->rgba, picture.rgba);
    }
    // The fragment must stay out of the request: the server cuts only at '?', so
    // "/gone.png#secret" would miss the map and give 500 instead of 404.
    const std::pair<const char*, const char*> failures[] = {
        {"/gone.png?token=secret", "HTTP status 404"},
        {"/gone.png#secret", "HTTP status 404"},
        {"/page.html", "not a usable picture"},
        {"/to-file.png", "cannot download"},
        {"/huge.png", "larger than"},
    };
    for (const auto& [path, fragment] : failures) {
        auto result = FetchAndWait(server.Url(path));
        EXPECT_FALSE(result.picture) << path;
        EXPECT_NE(result.error.find(fragment), std::string::npos) << path << ": " << result.error;
        // The query and fragment of an address must not be repeated in the error text.
        EXPECT_EQ(result.error.find("secret"), std::string::npos) << result.error;
    }
}

TEST_F(ImageDownloadTest, MoreDownloadsThanTransferSlotsAllArriveOnceEach) {
    auto png = EncodePng(picture);
    LoopbackServer server({{"/ok.png", HttpReply("200 OK", std::string(png.begin(), png.end()))},
                           {"/gone.png", HttpReply("404 Not Found", "")}});
    std::vector<std::string> addresses;
    // Queues three times as many transfers as there are slots, mixed with as many local files,
    // before the queue is run once.
    for (size_t i = 0; i < 3 * ImageDownload::MaxParallelTransfers; ++i) {
        // Every third transfer (i = 2, 5, 8 and so on) asks for the missing picture; n makes the
        // addresses differ and is dropped by the server.
        addresses.push_back(server.Url((i % 3 == 2 ? "/gone.png?n=" : "/ok.png?n=") + std::to_string(i)));
        addresses.push_back("file://" + (folder / "my%20photo.png").string());
    }
    // Counters rather than flags, so that a second answer to the same fetch shows up as 2.
    std::vector<int> answers(addresses.size());
    std::vector<bool> pictures(addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i)
        download.Fetch(addresses[i], [&, i](DownloadResult r) {
            // The index is captured by copy because this runs from RunPending, after the loop has
            // moved on.
            ++answers[i];
            pictures[i] = r.picture.has_value();
        });
    auto answered = [&] { return std::count(answers.begin(), answers.end(), 0) == 0; };
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!answered() && std::chrono::steady_clock::now() < deadline) {
        queue.RunPending();
        std::this_thread::sleep_for(1ms);
    }
    for (size_t i = 0; i < addresses.size(); ++i) {
        EXPECT_EQ(answers[i], 1) << addresses[i];
        EXPECT_EQ(pictures[i], addresses[i].find("/gone.png") == std::string::npos) << addresses[i];
    }
}

// Neither a transfer that hangs nor an answer already queued reaches done once the
// download object is gone; the destructor does not wait for the transfer's timeout.
TEST_F(ImageDownloadTest, DestructionDropsWhatIsInFlightAndWhatIsQueued) {
    LoopbackServer silent({}, false);
    bool called = false;
    {
        ImageDownload doomed(queue);
        doomed.Fetch(silent.Url("/never.png"), [&](DownloadResult) { called = true; });
        doomed.Fetch("file://" + (folder / "my%20photo.png").string(), [&](DownloadResult) { called = true; });
        // RunPending is not called in this block, so a queue that is no longer empty holds the
        // file's answer, delivered but not yet run.
        auto deadline = std::chrono::steady_clock::now() + 20s;
        while (queue.Empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        ASSERT_FALSE(queue.Empty()) << "the local file's answer should be queued by now";
    }
    // Run after the scope has ended: this is where the queued answer would reach its callback if
    // destruction had not dropped it.
    queue.RunPending();
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace Engine
