// The libcurl transfers as a protocol client's link: answers and stream bytes come later,
// on the link's own thread, and a cancelled transfer never calls back. A loopback server
// gives canned replies, one connection each.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cloud/HttpTransfers.h"

namespace {

using namespace std::chrono_literals;
using Cloud::HttpAnswer;
using Cloud::HttpCall;
using Cloud::HttpLink;
using Cloud::HttpTransfers;

// Answers the n-th connection with the n-th reply, then closes it, or holds it open until
// the server goes when the reply says so.
class CannedServer {
public:
    // The raw bytes sent to the client, status line and headers included. With hold set the socket
    // stays open after them, so the client sees a stream that has gone quiet and not one that
    // ended.
    struct Reply {
        std::string bytes;
        bool hold = false;
    };

    // The port is left at zero, so the system picks a free one and getsockname reads it back;
    // tests running in parallel then cannot collide. Listening starts before the thread does, so a
    // client may connect as soon as the constructor returns.
    explicit CannedServer(std::vector<Reply> replies) : replies(std::move(replies)) {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        thread = std::thread([this] { Serve(); });
    }
    // The join has to come before the closing: until then the server thread may still poll the
    // listener or add to held.
    ~CannedServer() {
        stopping = true;
        thread.join();
        for (const int fd : held) ::close(fd);
        ::close(listener);
    }

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port); }
    // Returns a copy taken under the lock, because the server thread may still be appending.
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex);
        return requests;
    }

private:
    // Handles one connection at a time and ends after the last reply. A connection beyond that is
    // not accepted, so a test must supply as many replies as it expects connections.
    void Serve() {
        size_t next = 0;
        while (!stopping && next < replies.size()) {
            pollfd waiting{listener, POLLIN, 0};
            // The wait is cut into 20 ms slices so that the loop notices stopping; a blocking
            // accept would leave the destructor stuck in join.
            if (::poll(&waiting, 1, 20) <= 0) continue;
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0) continue;
            const std::string request = ReadRequest(fd);
            {
                // Recorded before the reply goes out, so a test that has its answer is sure to
                // find the request in Requests().
                std::lock_guard lock(mutex);
                requests.push_back(request);
            }
            // A reply is used up here and not at the poll, so a failed accept does not skip one.
            // MSG_NOSIGNAL makes a send to a client that has already gone fail with an error;
            // otherwise SIGPIPE would end the test process.
            const Reply& reply = replies[next++];
            ::send(fd, reply.bytes.data(), reply.bytes.size(), MSG_NOSIGNAL);
            if (reply.hold) {
                held.push_back(fd);
            } else {
                ::close(fd);
            }
        }
    }
    // The head and as much of the body as its Content-Length names.
    std::string ReadRequest(int fd) const {
        // Bytes may arrive in pieces, so the collected text is searched again after every read
        // until head and body are complete. If the peer closes early or the server is stopping,
        // the part read so far is returned.
        std::string bytes;
        char buffer[4096];
        while (!stopping) {
            const size_t head = bytes.find("\r\n\r\n");
            if (head != std::string::npos) {
                size_t bodyLength = 0;
                const size_t at = bytes.find("Content-Length: ");
                // 16 is the length of "Content-Length: ", and stoul stops at the line end. The
                // test against head ignores a match inside the body. For the body {"coin":2} the
                // header says 10, so reading stops at head + 4 + 10 bytes, the 4 being the blank
                // line's own bytes.
                if (at != std::string::npos && at < head) bodyLength = std::stoul(bytes.substr(at + 16));
                if (bytes.size() >= head + 4 + bodyLength) break;
            }
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<size_t>(n));
        }
        return bytes;
    }

    std::vector<Reply> replies;
    int listener = -1;
    uint16_t port = 0;
    // Written by the destroying thread and read by the server thread without the mutex, hence
    // atomic.
    std::atomic<bool> stopping{false};
    std::thread thread;
    // Needs no lock: the server thread alone adds to it, and the destructor reads it after the
    // join.
    std::vector<int> held;
    std::mutex mutex;
    std::vector<std::string> requests;
};

// Waits up to ten seconds, so a lost call-back fails the test instead of hanging it. The
// expectation does not leave the function, and get() on a future that is not ready would block, so
// readiness is checked again and a default value stands in.
template <class T>
T Within(std::future<T>& future) {
    EXPECT_EQ(future.wait_for(10s), std::future_status::ready) << "the link never called back";
    return future.wait_for(0s) == std::future_status::ready ? future.get() : T{};
}

TEST(HttpTransfersLink, AnAnswerComesLaterOnTheLinksOwnThreadWithItsTag) {
    // Declared before the transfers and so destroyed after them: the server outlives every
    // transfer that talks to it.
    CannedServer server(
        {{"HTTP/1.1 412 Precondition Failed\r\nETag: \"tag-7\"\r\nContent-Length: 10\r\n"
          "Connection: close\r\n\r\n{\"coin\":3}"}});
    HttpTransfers transfers;
    HttpLink& link = transfers;
    struct Seen {
        HttpAnswer answer;
        std::thread::id thread;
        bool duringSend = false;
    };
    std::promise<Seen> answered;
    std::future<Seen> seen = answered.get_future();
    // True just while Send is running. An answer delivered from inside Send would copy true into
    // duringSend, which is how the test tells a later call-back from an immediate one.
    std::atomic<bool> sending{false};
    transfers.Post([&] {
        HttpCall call;
        call.method = "PUT";
        call.url = server.Address() + "/PlayerData/ann.json";
        call.headers = {"if-match: tag-6", "X-Write-Id: w-1"};
        call.body = R"({"coin":2})";
        sending = true;
        link.Send(std::move(call), [&answered, &sending](HttpAnswer answer) {
            answered.set_value(Seen{std::move(answer), std::this_thread::get_id(), sending});
        });
        sending = false;
    });
    const Seen result = Within(seen);
    EXPECT_FALSE(result.duringSend);
    EXPECT_NE(result.thread, std::this_thread::get_id());
    // A 412 still counts as answered: Answered() tells that a reply came, not that the server
    // accepted the write.
    EXPECT_TRUE(result.answer.Answered()) << result.answer.error;
    EXPECT_EQ(result.answer.status, 412);
    // The header carries the tag in quotes, and the answer gives it without them.
    EXPECT_EQ(result.answer.etag, "tag-7");
    EXPECT_EQ(result.answer.body, R"({"coin":3})");
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with("PUT /PlayerData/ann.json ")) << requests[0];
    EXPECT_NE(requests[0].find("\r\nif-match: tag-6\r\n"), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find("\r\nX-Write-Id: w-1\r\n"), std::string::npos) << requests[0];
    EXPECT_TRUE(requests[0].ends_with("\r\n\r\n{\"coin\":2}")) << requests[0];
}

TEST(HttpTransfersLink, AStreamHandsItsBytesOverAndSaysWhenTheServerEndsIt) {
    // The reply has no Content-Length, so the server closing the connection is what marks the end
    // of the stream.
    CannedServer server(
        {{"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n"
          "event: put\ndata: {\"path\":\"/\",\"data\":1}\n\n"}});
    HttpTransfers transfers;
    HttpLink& link = transfers;
    std::string bytes;  // the link's thread only, until it has ended
    std::promise<HttpAnswer> ended;
    std::future<HttpAnswer> end = ended.get_future();
    transfers.Post([&] {
        HttpCall call;
        call.url = server.Address() + "/PlayerData/ann.json";
        link.Open(
            std::move(call), [&bytes](std::string_view more) { bytes.append(more); },
            [&ended](HttpAnswer answer) { ended.set_value(std::move(answer)); }, 10s);
    });
    // The future also orders the threads: once it is ready, the link's thread has finished its
    // appends and bytes may be read here.
    const HttpAnswer answer = Within(end);
    EXPECT_EQ(bytes, "event: put\ndata: {\"path\":\"/\",\"data\":1}\n\n");
    // Unlike a plain call, a stream that ends counts as not answered even after a 200, and the
    // reason is in error. Its bytes went to the first call-back, so body stays empty.
    EXPECT_FALSE(answer.Answered());
    EXPECT_EQ(answer.error, "the server ended the stream");
    EXPECT_TRUE(answer.body.empty());
}

// Cancelled from inside its own call-back, as a client does with a stream it gives up.
TEST(HttpTransfersLink, ACancelledStreamNeverCallsBackAgain) {
    // The reply is held open, so the server cannot end the stream by itself and cause a call-back
    // that would blur the result.
    CannedServer server(
        {{"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\nevent: keep-alive\ndata: null\n\n", true}});
    HttpTransfers transfers;
    HttpLink& link = transfers;
    // Counts both kinds of call-back, more bytes and the end of the stream, since neither may
    // follow the cancel.
    std::atomic<int> calls{0};
    std::promise<void> later;
    std::future<void> waited = later.get_future();
    HttpLink::Id id = 0;  // the link's thread only
    transfers.Post([&] {
        HttpCall call;
        call.url = server.Address() + "/PlayerData/ann.json";
        id = link.Open(
            std::move(call),
            [&](std::string_view) {
                // A second call must not reach set_value again, which would throw on a promise
                // already fulfilled. It is still counted, so the final check sees it.
                if (++calls > 1) return;
                link.Cancel(id);
                // Long enough for libcurl to have dropped the connection it was reading.
                link.After(300ms, [&later] { later.set_value(); });
            },
            [&calls](HttpAnswer) { ++calls; }, 10s);
    });
    Within(waited);
    // Lets the link finish what it has under way, so a late call-back would be counted before the
    // check.
    transfers.WaitForIdle();
    EXPECT_EQ(calls, 1);
}

}  // namespace
