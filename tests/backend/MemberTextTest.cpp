// A top-level member found in an object's text by a scan, without parsing the rest: where it
// is sure, its answer is the parser's.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/JsonText.h"
#include "core/JsonValue.h"

namespace {

// `sure` is whether the scan commits itself to an answer. `friends` is the exact text expected,
// inner spaces included, or nothing when the member is absent or the scan cannot tell.
struct Case {
    const char* what;
    std::string object;
    bool sure;
    std::optional<std::string> friends;
};

TEST(MemberText, FindsTheTopLevelMemberOrSaysItCannotTell) {
    const std::vector<Case> cases = {
        {"in the middle", R"({"a":1,"friends":[{"playerId":"b"}],"c":2})", true, R"([{"playerId":"b"}])"},
        {"first and last", R"({"friends":[]})", true, "[]"},
        {"a number", R"({"friends":12,"b":true})", true, "12"},
        {"absent", R"({"a":1,"b":[2]})", true, std::nullopt},
        {"the empty object", " {} ", true, std::nullopt},
        {"only in a string", R"({"note":"\"friends\":[1]","x":"friends"})", true, std::nullopt},
        {"only nested", R"({"menu":{"friends":[1]},"list":[{"friends":2}]})", true, std::nullopt},
        {"nested before it", R"({"menu":{"friends":[1]},"friends":[2]})", true, "[2]"},
        {"a string ending in a backslash", R"({"a":"x\\","friends":[1]})", true, "[1]"},
        {"an escaped quote and brackets in strings", R"({"a":"q\"}]","friends":["]","{\""]})", true, R"(["]","{\""])"},
        {"spaces", " { \"friends\" : [ 1 , 2 ] ,\n\"b\":\t{ } } ", true, "[ 1 , 2 ]"},
        {"no object", R"([{"friends":1}])", false, std::nullopt},
        {"a text", R"("friends")", false, std::nullopt},
        {"empty", "", false, std::nullopt},
        {"cut short", R"({"friends":[1,2)", false, std::nullopt},
        {"cut short in a string", R"({"a":"friends)", false, std::nullopt},
        {"brackets that do not pair", R"({"friends":[1}],"b":2})", false, std::nullopt},
        {"the key twice", R"({"friends":[1],"friends":[2]})", false, std::nullopt},
        {"a key written with an escape", R"({"fri\u0065nds":[1]})", false, std::nullopt},
        {"text after it", R"({"friends":1} x)", false, std::nullopt},
        {"no colon", R"({"friends" [1]})", false, std::nullopt},
        {"no comma", R"({"a":1 "friends":[1]})", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const Core::MemberText found = Core::FindMemberText(c.object, "friends");
        EXPECT_EQ(found.sure, c.sure) << c.what;
        // Copied into a string so that it can be compared with the expected text, with "not found"
        // kept apart from an empty text.
        const std::optional<std::string> text =
            found.value ? std::optional<std::string>(*found.value) : std::optional<std::string>();
        EXPECT_EQ(text, c.friends) << c.what;
        // The last argument turns exceptions off, so broken input gives a discarded value instead
        // of ending the test.
        const Core::Json parsed = Core::Json::parse(c.object, nullptr, false);
        // Only a sure answer has to agree with the parser.
        if (!found.sure || parsed.is_discarded()) continue;
        EXPECT_EQ(parsed.contains("friends"), found.value.has_value()) << c.what;
        // Compared as parsed values, so spacing plays no part in this second check.
        if (found.value) { EXPECT_EQ(Core::Json::parse(*found.value), parsed.at("friends")) << c.what; }
    }
}

}  // namespace
