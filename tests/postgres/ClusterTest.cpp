// Several servers over one PostgreSQL database, as players reach them over HTTP.
#include <atomic>
#include <thread>

#include "InstancesFixture.h"

namespace {

using namespace std::chrono_literals;

struct Cluster : InstancesFixture {};

// Returns the "data" member of an event's JSON body. Parsing is told not to throw, so an
// unreadable body, a body that is no object and a missing member all give null, just as a stored
// null does.
Json PutData(const StreamEvent& event) {
    const Json body = Json::parse(event.data, nullptr, false);
    return body.is_object() ? body.value("data", Json()) : Json();
}

TEST_F(Cluster, AStreamOnOneServerSeesWritesMadeThroughAnother) {
    Instance& a = Start("a");
    Instance& b = Start("b");
    const SignedUp player = SignUp(a, "walker@example.com");
    EventStreamReader stream(a.DbUrl("PlayerData/" + player.id, player.idToken));
    // The stream opens with the value as it stands, null for a record not yet written. Waiting for
    // it also makes sure the stream is running before the writes start, so that no coin is folded
    // into the opening value.
    std::optional<StreamEvent> first = stream.NextNamed("put");
    ASSERT_TRUE(first);
    EXPECT_TRUE(PutData(*first).is_null());
    // Every value, in commit order, each once, however fast they follow each other.
    for (int coin = 1; coin <= 5; ++coin) {
        // Each write is answered before the next is sent, which fixes the commit order as 1 to 5.
        ASSERT_EQ(Put(b.DbUrl("PlayerData/" + player.id, player.idToken), Json{{"coin", coin}}.dump()).status, 200);
    }
    int seen = 0;
    while (seen < 5) {
        // Usually within milliseconds; the wait is generous for a loaded machine.
        std::optional<StreamEvent> event = stream.Next(5000ms);
        ASSERT_TRUE(event) << "after coin " << seen;
        // A keep-alive carries no value, so it leaves `seen` as it is.
        if (event->name == "keep-alive") continue;
        const Json data = Json::parse(event->data, nullptr, false)["data"];
        // The change may arrive as the whole record, {"coin": 3}, or as the bare number 3; both
        // are accepted.
        const int coin = data.is_object() ? data.value("coin", 0) : data.get<int>();
        // Comparing with the previous coin catches gaps, repeats and swaps: after 2, both a 4 and
        // a second 2 fail.
        EXPECT_EQ(coin, seen + 1) << event->data;
        seen = coin;
    }
    EXPECT_EQ(seen, 5);
}

TEST_F(Cluster, ASignOutThroughOneServerEndsTheTokensStreamsOnAnother) {
    Instance& a = Start("a");
    Instance& b = Start("b");
    const SignedUp player = SignUp(a, "leaver@example.com");
    EventStreamReader stream(a.DbUrl("PlayerData/" + player.id, player.idToken));
    // The stream has to be open on the first server before the sign-out goes through the second,
    // or there would be nothing to end.
    ASSERT_TRUE(stream.NextNamed("put"));
    ASSERT_EQ(Post(b.base + "/v1/accounts:signOut", Json{{"idToken", player.idToken}}.dump()).status, 200);
    EXPECT_TRUE(stream.NextNamed("auth_revoked", 5000ms));
}

TEST_F(Cluster, TwoServersWritingOneRecordAtOnceLoseNoConditionalWrite) {
    Instance& a = Start("a");
    Instance& b = Start("b");
    const SignedUp player = SignUp(a, "busy@example.com");
    const std::string path = "PlayerData/" + player.id;
    constexpr int writers = 6;
    constexpr int addsEach = 8;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            // Even writers go through one server and odd ones through the other, three each, so
            // conflicts arise within a server as well as between them.
            const Instance& through = w % 2 == 0 ? a : b;
            const std::string url = through.DbUrl(path, player.idToken);
            // The value and tag read here are the base for the first write. Later writes build on
            // the latest response, without reading again.
            HttpResponse read = Get(url, {"X-Firebase-ETag: true"});
            for (int n = 0; n < addsEach; ++n) {
                // Each writer adds its own entry, as a client's merge of its change into the value read.
                for (int attempt = 0;; ++attempt) {
                    Json value = Json::parse(read.body, nullptr, false);
                    // The first value is null, as no one has written the record yet, so the merge
                    // starts from an empty object.
                    if (!value.is_object()) value = Json::object();
                    // Each key, from w0n0 to w5n7, is written by one thread alone, so an
                    // overwritten change shows up as a missing key.
                    value["w" + std::to_string(w) + "n" + std::to_string(n)] = 1;
                    const HttpResponse written = Put(url, value.dump(), {"if-match: " + read.headers["etag"]});
                    if (written.status == 200) {
                        // The value just stored and its new tag become the base for the next
                        // entry. If another writer gets in between, the tag no longer matches and
                        // that write is answered with 412.
                        read.body = value.dump();
                        read.headers["etag"] = written.headers.at("etag");
                        break;
                    }
                    // A 412 means that the tag is out of date and the merge must be redone. Any
                    // other status, or still no success once `attempt` reaches 201, counts as a
                    // failure and ends this writer.
                    if (written.status != 412 || attempt > 200) {
                        ++failures;
                        return;
                    }
                    read = written;  // the value now and its tag
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    const Json stored = Json::parse(Get(b.DbUrl(path, player.idToken)).body, nullptr, false);
    // 6 writers with 8 entries each must leave 48 keys.
    EXPECT_EQ(stored.size(), static_cast<size_t>(writers * addsEach)) << stored.dump();
}

TEST_F(Cluster, ClientsOfAKilledServerResumeOnAnotherWithTheValueNow) {
    const std::string url = database->Url();
    // Child processes are used here because the test kills a whole server. Port 0 lets the system
    // pick a free port, and Base() tells which address came of it.
    ServeProcess a({MV_SERVED_BINARY, "serve", "--postgres", url, "--listen", "127.0.0.1:0", "--keep-alive", "1"});
    ASSERT_FALSE(a.Base().empty()) << a.Said();
    ServeProcess b({MV_SERVED_BINARY, "serve", "--postgres", url, "--listen", "127.0.0.1:0", "--keep-alive", "1"});
    ASSERT_FALSE(b.Base().empty()) << b.Said();
    const HttpResponse made = Post(a.Base() + "/v1/accounts:signUp",
                                   Json{{"email", "roamer@example.com"}, {"password", "secret-123"}}.dump());
    ASSERT_EQ(made.status, 200) << made.body;
    const Json account = Json::parse(made.body);
    const std::string path =
        "/PlayerData/" + account["localId"].get<std::string>() + ".json?auth=" + account["idToken"].get<std::string>();
    ASSERT_EQ(Put(a.Base() + path, R"({"coin":7})").status, 200);
    EventStreamReader onA(a.Base() + path);
    ASSERT_TRUE(onA.NextNamed("put"));

    a.Kill();
    EXPECT_TRUE(onA.WaitEnded(5000ms)) << "the client notices its server is gone";
    // Its token, its record and its next writes are all there on the other server.
    EventStreamReader onB(b.Base() + path);
    // The opening put on the second server must carry the coin written through the killed one,
    // which shows that the record lives in the database and not in a server's memory.
    std::optional<StreamEvent> resumed = onB.NextNamed("put");
    ASSERT_TRUE(resumed);
    EXPECT_EQ(PutData(*resumed), Json({{"coin", 7}}));
    ASSERT_EQ(Put(b.Base() + path, R"({"coin":8})").status, 200);
    std::optional<StreamEvent> next = onB.NextNamed("put");
    ASSERT_TRUE(next);
    EXPECT_EQ(PutData(*next), Json({{"coin", 8}}));
}

}  // namespace
