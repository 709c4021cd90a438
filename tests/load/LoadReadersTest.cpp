// The load generator's readers of what servers send: HTTP answers in any split, event
// streams, sequence numbers in records and events, percentiles, addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "load/HttpReplyReader.h"
#include "load/LatencySamples.h"
#include "load/PlayerRecordBody.h"
#include "load/Requests.h"

namespace {

using Load::HttpReplyReader;

// One decoded answer, copied out of the reader so that it outlives StartNext(). `closes` is false
// unless a case names it.
struct Answer {
    int status = 0;
    std::string body;
    bool closes = false;
};

// Feeds the bytes in pieces of `piece` bytes; collects every complete answer.
std::vector<Answer> ReadAll(const std::string& bytes, size_t piece, bool endOfInput, std::string* error = nullptr) {
    HttpReplyReader reader;
    std::vector<Answer> answers;
    // The bound is <=, so when `piece` divides the length the loop ends with one empty append;
    // substr at exactly size() is legal. `piece` must not be 0, or `at` would stay put.
    for (size_t at = 0; at <= bytes.size(); at += piece) {
        HttpReplyReader::Progress progress = reader.Append(std::string_view(bytes).substr(at, piece));
        // One append can finish several answers: with both answers of "two on one connection" fed
        // at once, the 401 is still unread at the first Complete. StartNext() and an empty Append
        // make the reader go on with the bytes it holds.
        while (progress == HttpReplyReader::Progress::Complete) {
            answers.push_back({reader.Status(), reader.Body(), reader.ClosesConnection()});
            reader.StartNext();
            progress = reader.Append({});
        }
        if (progress == HttpReplyReader::Progress::Failed) {
            if (error) *error = reader.Error();
            return answers;
        }
    }
    // The end of input completes a body that came without a length. After a sized answer the
    // reader has been restarted and holds nothing, and then no second answer may appear.
    if (endOfInput && reader.EndOfInput() == HttpReplyReader::Progress::Complete) {
        answers.push_back({reader.Status(), reader.Body(), reader.ClosesConnection()});
    }
    return answers;
}

TEST(HttpReplyReader, DecodesAnswersInAnySplit) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Answer> answers;
    };
    // Chunk sizes are hexadecimal: A covers the ten bytes of "pedia in" with its CRLF, which
    // therefore belongs to the body, unlike the extension x=y and the trailer T.
    const std::vector<Case> cases{
        {"sized", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", {{200, "hello"}}},
        {"two on one connection",
         "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nabHTTP/1.1 401 Unauthorized\r\nContent-Length: 3\r\n\r\nxyz",
         {{200, "ab"}, {401, "xyz"}}},
        {"chunked with extension and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=y\r\nWiki\r\nA\r\npedia in\r\n\r\n0\r\nT: v\r\n\r\n",
         {{200, "Wikipedia in\r\n"}}},
        {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", {{200, ""}}},
        {"no body on 204", "HTTP/1.1 204 No Content\r\n\r\n", {{204, ""}}},
        {"503 that closes",
         "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 4\r\nConnection: close\r\n\r\nbusy",
         {{503, "busy", true}}},
        {"body to the end", "HTTP/1.1 200 OK\r\n\r\nuntil close", {{200, "until close", true}}},
    };
    for (const Case& c : cases) {
        // Single bytes cut through CRLF pairs and chunk sizes, 3 and 7 move the cuts elsewhere,
        // and the last size feeds everything at once.
        for (size_t piece : {size_t{1}, size_t{3}, size_t{7}, c.bytes.size()}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const std::vector<Answer> answers = ReadAll(c.bytes, piece, true);
            ASSERT_EQ(answers.size(), c.answers.size());
            for (size_t i = 0; i < answers.size(); ++i) {
                EXPECT_EQ(answers[i].status, c.answers[i].status);
                EXPECT_EQ(answers[i].body, c.answers[i].body);
                EXPECT_EQ(answers[i].closes, c.answers[i].closes);
            }
        }
    }
}

TEST(HttpReplyReader, RefusesWhatIsNoAnswer) {
    // In the last text XX stands where the CRLF after a two-byte chunk is due.
    const std::vector<std::string> broken{
        "SSH-2.0-OpenSSH\r\n\r\n",
        "HTTP/1.1 2x0 OK\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n",
        "HTTP/1.1 200 OK\r\nno colon here\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabXX",
    };
    for (const std::string& bytes : broken) {
        std::string error;
        // With endOfInput false, Append alone has to refuse the text. The error tells a refusal
        // from an answer that is merely unfinished, which would give no answers either.
        EXPECT_TRUE(ReadAll(bytes, bytes.size(), false, &error).empty()) << bytes;
        EXPECT_NE(error, "") << bytes;
    }
}

TEST(HttpReplyReader, CutShortAnswerIsAnError) {
    HttpReplyReader reader;
    EXPECT_EQ(reader.Append("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"), HttpReplyReader::Progress::NeedMore);
    // Seven of the ten promised bytes are missing, so the end is a failure; without Content-Length
    // it would complete the answer.
    EXPECT_EQ(reader.EndOfInput(), HttpReplyReader::Progress::Failed);
}

TEST(HttpReplyReader, StreamBodyArrivesPieceByPiece) {
    HttpReplyReader reader;
    reader.Append("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n");
    ASSERT_TRUE(reader.HasHead());
    EXPECT_EQ(reader.ContentType(), "text/event-stream");
    std::string seen;
    // No zero chunk follows, so progress stays at NeedMore. Emptying Body() between appends must
    // not disturb the decoding, and it keeps the sum at 1200: otherwise earlier chunks would be
    // counted again.
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(reader.Append("6\r\nevent\n\r\n"), HttpReplyReader::Progress::NeedMore);
        seen += reader.Body();
        reader.Body().clear();
    }
    EXPECT_EQ(seen.size(), 200u * 6);
}

TEST(PlayerRecordBody, SequenceTravelsInTheRecord) {
    const Load::PlayerRecordBody body("u1", "u1@example.com");
    const std::string record = body.With(123456789);
    EXPECT_GT(record.size(), 2500u);  // the record's shape: six buildings, twenty friends
    EXPECT_EQ(Load::SequenceIn(record), 123456789u);
    EXPECT_EQ(Load::SequenceIn(body.With(1)), 1u);
}

TEST(PlayerRecordBody, SequenceInEventsAndValues) {
    // Only an unsigned whole number is a sequence: 12.5 must not be read as 12. Its absence is
    // nullopt, not 0, which lets the durability test recognise a missing record.
    const std::vector<std::pair<std::string, std::optional<uint64_t>>> cases{
        {R"({"path":"/","data":{"coin":42}})", 42},
        {R"({"coin": 7,"x":1})", 7},
        {R"({"path":"/","data":{"energy":3}})", std::nullopt},
        {R"({"coin":12.5})", std::nullopt},
        {R"({"coin":-3})", std::nullopt},
        {R"({"coin":"9"})", std::nullopt},
        {"null\n", std::nullopt},
    };
    for (const auto& [json, expected] : cases) EXPECT_EQ(Load::SequenceIn(json), expected) << json;
}

TEST(LatencySamples, NearestRankPercentiles) {
    Load::LatencySamples samples;
    EXPECT_EQ(samples.PercentileMs(99), 0);
    // Added in falling order, so insertion order cannot pass for rank. Nearest rank takes the
    // sample at ceil(p / 100 * count): p 50 of 100 samples is the 50th smallest, 50 ms, not an
    // average of 50 and 51.
    for (int ms = 100; ms >= 1; --ms) samples.Add(std::chrono::milliseconds(ms));
    EXPECT_EQ(samples.PercentileMs(50), 50);
    EXPECT_EQ(samples.PercentileMs(99), 99);
    EXPECT_EQ(samples.PercentileMs(100), 100);
    Load::LatencySamples one;
    one.Add(std::chrono::microseconds(1500));
    samples.Merge(one);
    EXPECT_EQ(samples.Count(), 101u);
    // Merging leaves the source as it was, and fractions of a millisecond are kept.
    EXPECT_EQ(one.PercentileMs(50), 1.5);
}

TEST(ParseHttpUrl, AcceptsHostAndPortOnly) {
    std::string error;
    const auto target = Load::ParseHttpUrl("http://127.0.0.1:8080/", error);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->host, "127.0.0.1");
    EXPECT_EQ(target->port, 8080);
    // In turn: wrong scheme, no port, empty host, port 0, a port above 65535, and text after the
    // digits.
    for (const char* bad :
         {"https://127.0.0.1:8080", "http://127.0.0.1", "http://:80", "http://h:0", "http://h:99999", "http://h:80x"}) {
        EXPECT_FALSE(Load::ParseHttpUrl(bad, error)) << bad;
        EXPECT_NE(error, "");
    }
}

}  // namespace
