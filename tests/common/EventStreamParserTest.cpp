// Reading text/event-stream as it arrives, in pieces of any size.
#include <gtest/gtest.h>

#include "common/EventStreamParser.h"
#include "support/CaseName.h"

namespace {

struct StreamCase {
    const char* name;
    std::string bytes;
    std::vector<Common::StreamEvent> events;
};

class EventStreamParserTest : public testing::TestWithParam<StreamCase> {};

// One parser takes all the pieces, so it has to carry half-read lines and events from one Feed to
// the next. The piece size must be above zero or the loop would not advance; substr shortens the
// last piece.
std::vector<Common::StreamEvent> Read(const std::string& bytes, size_t piece) {
    Common::EventStreamParser parser;
    std::vector<Common::StreamEvent> all;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        bool ok = true;
        for (auto& event : parser.Feed(std::string_view(bytes).substr(at, piece), ok)) all.push_back(event);
        EXPECT_TRUE(ok);
    }
    return all;
}

// Single bytes split every CRLF pair between two feeds, threes cut at shifting places, and 1000
// exceeds each case's length, so the whole stream comes at once.
TEST_P(EventStreamParserTest, ReadsTheSameEventsWhateverThePieces) {
    for (const size_t piece : {size_t{1}, size_t{3}, size_t{1000}}) {
        const std::vector<Common::StreamEvent> events = Read(GetParam().bytes, piece);
        // An ASSERT, because the loop indexes both lists by the same count.
        ASSERT_EQ(events.size(), GetParam().events.size()) << "pieces of " << piece;
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].name, GetParam().events[i].name);
            EXPECT_EQ(events[i].data, GetParam().events[i].data);
        }
    }
}

// An event comes out only at its blank line. One without an event field is named message, and the
// space after the colon is optional, so data:x gives x.
const StreamCase streamCases[] = {
    {"put then keep alive",
     "event: put\ndata: {\"path\":\"/\",\"data\":1}\n\nevent: keep-alive\ndata: null\n\n",
     {{"put", R"({"path":"/","data":1})"}, {"keep-alive", "null"}}},
    {"crlf line ends", "event: patch\r\ndata: {}\r\n\r\n", {{"patch", "{}"}}},
    {"cr line ends", "event: cancel\rdata: null\r\r", {{"cancel", "null"}}},
    {"data lines join", "data: a\ndata: b\n\n", {{"message", "a\nb"}}},
    {"comments and unknown fields skipped", ": hello\nid: 4\nevent: put\ndata:x\n\n", {{"put", "x"}}},
    {"an unfinished event waits", "event: put\ndata: 1\n", {}},
    {"blank lines alone give nothing", "\n\n\n", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, EventStreamParserTest, testing::ValuesIn(streamCases),
                         [](const testing::TestParamInfo<StreamCase>& info) {
                             return TestSupport::CaseName(info.param.name);
                         });

}  // namespace
