// The fast writer of the tree's text form against the slow way it stands in for (nlohmann:
// parse, drop empty values, dump): where the fast one answers, its text is the slow one's.
#include <gtest/gtest.h>

#include <string>

#include "core/DbPath.h"
#include "core/JsonText.h"
#include "core/JsonValue.h"

namespace {

struct Case {
    const char* what;
    std::string json;
    bool fast;  // the fast writer answers (else the slow way judges it)
};

// The slow way's answer: nothing for a refused text, "" for a value that drops out whole.
std::optional<std::string> Slow(const std::string& json, size_t depth) {
    // The depth limit goes to the parser, so a text nested too deeply is refused before pruning
    // could make it shallower.
    Core::Result<Core::Json> value = Core::ParseValue(json, depth);
    if (!value.Ok()) return std::nullopt;
    // Prune changes the value in place and returns true when nothing is left of it. The dump below
    // therefore writes the pruned value.
    if (Core::Prune(value.value)) return std::string();
    return value.value.dump();
}

// Makes 41 members: k0 to k39, then either "last" or k7 once more. The repeat stands 33 members
// after the first k7, so comparing neighbours would not find it.
std::string ManyKeys(bool repeatOne) {
    std::string json = "{";
    for (int i = 0; i < 40; ++i) json += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    json += repeatOne ? "\"k7\":1}" : "\"last\":1}";
    return json;
}

// A false in the third column means only that the fast writer gives no answer. It does not say
// that the slow way refuses the text, and the loop does not ask it then.
TEST(CompactJsonWriter, GivesTheSlowWaysTextOrLeavesTheTextToIt) {
    const std::vector<Case> cases = {
        {"a record with empty lists", R"({"coin":5,"menu":{"revenge":[],"inbox":{"n":0,"m":[]}},"x":null})", true},
        {"spaces", " { \"a\" : [ 1 , 2 ] ,\n\"b\":\t{} } ", true},
        {"an array keeps its indexes", R"([{}, {"a":1}, [], null])", true},
        {"an array of empties drops out", R"({"a":[null,[],{}],"b":[[[]]]})", true},
        {"a value that drops out whole", R"({"a":{"b":[]}})", true},
        {"null alone", "null", true},
        {"scalars", R"(["text",5,-7,true,false,""])", true},
        {"numbers as nlohmann writes them", "[-0,-0.0,0.0,1E2,1.5e-7,12345.5,1e21,5e-324,0.1]", true},
        {"the largest integers", "[18446744073709551615,-9223372036854775808,9223372036854775807]", true},
        {"escapes", R"(["a\u0041\/\n\t\"\\","\u0001\u001f\u007f","\u00e9\ud83d\ude00","\b\f\r"])", true},
        {"raw UTF-8 and DEL", "[\"\xc3\xa9t\xc3\xa9\",\"\x7f\"]", true},
        {"an escaped key", R"({"\u0041b":1,"c\u00e9":2})", true},
        {"many keys", ManyKeys(false), true},
        {"a repeated key", R"({"a":1,"b":2,"a":3})", false},
        {"a repeated key among many", ManyKeys(true), false},
        {"a key with a dot", R"({"a.b":1})", false},
        {"a bad key under a null", R"({"a$":null})", false},
        {"an escaped control character in a key", R"({"k\u0001":1})", false},
        {"an empty key", R"({"":1})", false},
        {"a number beyond double", "1e400", false},
        {"an integer beyond 64 bits", "18446744073709551616", false},
        {"a lone surrogate", R"("\ud800")", false},
        {"not UTF-8", "\"\xcd\"", false},
        {"not JSON", "{\"a\":}", false},
        {"nothing", "", false},
        {"too deep", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]", false},
    };
    // One writer serves all the cases, so anything left over from a long or refused text would
    // spoil the answer to a later one.
    Core::CompactJsonWriter writer;
    for (const Case& c : cases) {
        const size_t depth = Core::maxPathDepth - 2;
        const std::optional<Core::CompactJsonText> fast = writer.Make(c.json, depth);
        EXPECT_EQ(fast.has_value(), c.fast) << c.what;
        if (!fast) continue;
        const std::optional<std::string> slow = Slow(c.json, depth);
        // This has to stop the test, because the lines below read through the optional.
        ASSERT_TRUE(slow) << c.what << ": the slow way refuses what the fast one wrote";
        // For {"a":{"b":[]}} pruning removes b, then a, then the whole object: Slow gives "", and
        // the fast writer must set empty and leave its text empty too.
        EXPECT_EQ(fast->empty, slow->empty()) << c.what;
        EXPECT_EQ(fast->text, *slow) << c.what;
    }
}

// The texts nest zero to three containers deep and the limit runs from 0 to 3, so an off-by-one in
// either way's counting shows up. All four are plain JSON, so the fast writer may not leave one to
// the slow way that the slow way accepts.
TEST(CompactJsonWriter, DepthIsBoundedAsTheSlowWayBoundsIt) {
    Core::CompactJsonWriter writer;
    for (size_t depth = 0; depth <= 3; ++depth) {
        for (const char* json : {"1", "[1]", R"({"a":[1]})", R"([[{"a":1}]])"}) {
            const std::optional<Core::CompactJsonText> fast = writer.Make(json, depth);
            EXPECT_EQ(fast.has_value(), Slow(json, depth).has_value()) << json << " at depth " << depth;
        }
    }
}

}  // namespace
