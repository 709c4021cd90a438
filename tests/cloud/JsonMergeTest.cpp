// The three-way merge of a write with what others stored since it was based.
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include "cloud/JsonMerge.h"
#include "support/CaseName.h"

namespace {

using Cloud::JsonText;

// One row of the table: the value a write was based on, the value it wants to store, the value
// stored meanwhile, and the expected outcome. A nullptr may stand in any of the four JSON columns.
struct MergeCase {
    const char* name;
    const char* base;  // nullptr: nothing there
    const char* mine;
    const char* theirs;
    const char* merged;
};

// Turns a nullptr into an absent value; building a string from it would be undefined behaviour.
JsonText Text(const char* json) { return json ? JsonText(json) : std::nullopt; }

class JsonMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(JsonMerge, KeepsBothSidesChanges) {
    const MergeCase& c = GetParam();
    const JsonText merged = Cloud::MergeJson(Text(c.base), Text(c.mine), Text(c.theirs));
    // Compared as JSON and not as text, so key order and the spelling of a number, such as 1 or
    // 1.0, do not decide the result.
    EXPECT_TRUE(Cloud::SameJson(merged, Text(c.merged))) << merged.value_or("nothing");
}

// Numbers add mine's change to theirs: base 1000, mine 1050, theirs 900 gives 900 + 50 = 950. A
// moment such as attackTime takes the larger value instead, 5 and not 3 + 4. Without a base there
// is no change to count, so mine's 10 stands against theirs' 20. Texts changed on both sides take
// mine. Lists of plain entries keep what either side added and drop what either removed, theirs'
// additions first; building lists merge place by place.
const MergeCase mergeCases[] = {
    {"only mine changed", R"({"a":1,"b":"x"})", R"({"a":2,"b":"x"})", R"({"a":1,"b":"x"})", R"({"a":2,"b":"x"})"},
    {"only theirs changed", R"({"a":1,"b":"x"})", R"({"a":1,"b":"x"})", R"({"a":1,"b":"y"})", R"({"a":1,"b":"y"})"},
    {"counters add both changes", R"({"coin":1000})", R"({"coin":1050})", R"({"coin":900})", R"({"coin":950})"},
    {"same change on both sides counts twice", R"({"coin":100})", R"({"coin":50})", R"({"coin":50})", R"({"coin":0})"},
    {"fractional counters", R"({"coin":1.5})", R"({"coin":2})", R"({"coin":1})", R"({"coin":1.5})"},
    {"moments take the later writer", R"({"attackTime":1})", R"({"attackTime":5})", R"({"attackTime":3})",
     R"({"attackTime":5})"},
    {"texts both changed take mine", R"({"name":"a"})", R"({"name":"b"})", R"({"name":"c"})", R"({"name":"b"})"},
    {"different fields of one object", R"({"p":{"x":1,"y":1}})", R"({"p":{"x":2,"y":1}})", R"({"p":{"x":1,"y":3}})",
     R"({"p":{"x":2,"y":3}})"},
    {"buildings merge by place", R"({"b":[{"level":1,"broken":0},{"level":1,"broken":0}]})",
     R"({"b":[{"level":1,"broken":0},{"level":2,"broken":0}]})",
     R"({"b":[{"level":1,"broken":1},{"level":1,"broken":0}]})",
     R"({"b":[{"level":1,"broken":1},{"level":2,"broken":0}]})"},
    {"both appended keep both entries", R"({"l":["a"]})", R"({"l":["a","m"]})", R"({"l":["a","t"]})",
     R"({"l":["a","t","m"]})"},
    {"the same entry appended twice is kept once", R"({"l":["a"]})", R"({"l":["a","n"]})", R"({"l":["a","n"]})",
     R"({"l":["a","n"]})"},
    {"mine removed an entry theirs kept", R"({"l":["a","b"]})", R"({"l":["b"]})", R"({"l":["a","b","c"]})",
     R"({"l":["b","c"]})"},
    {"theirs removed an entry while mine appended", R"({"l":["a","b"]})", R"({"l":["a","b","m"]})", R"({"l":["b"]})",
     R"({"l":["b","m"]})"},
    {"a list made on one side", R"({"a":1})", R"({"a":1,"l":["x"]})", R"({"a":2})", R"({"a":2,"l":["x"]})"},
    {"both made the value anew", nullptr, R"({"coin":10,"n":"m"})", R"({"coin":20,"t":"t"})",
     R"({"coin":10,"n":"m","t":"t"})"},
    {"a field mine removed", R"({"a":1,"b":2})", R"({"a":1})", R"({"a":3,"b":2})", R"({"a":3})"},
    {"theirs removed the value, mine changed it", R"({"a":1})", R"({"a":2})", nullptr, R"({"a":2})"},
    {"mine removed the value theirs left", R"({"a":1})", nullptr, R"({"a":1})", nullptr},
    {"a list mine emptied keeps what theirs added", R"({"r":["a"],"n":1})", R"({"n":1})", R"({"r":["a","b"],"n":1})",
     R"({"r":["b"],"n":1})"},
    {"a list theirs emptied keeps what mine added", R"({"r":["a"],"n":1})", R"({"r":["a","m"],"n":1})", R"({"n":1})",
     R"({"r":["m"],"n":1})"},
    {"a list both emptied stays empty", R"({"r":["a"],"n":1})", R"({"n":1})", R"({"n":1})", R"({"n":1})"},
    {"an object mine emptied keeps what theirs added", R"({"o":{"a":1},"n":1})", R"({"n":1})",
     R"({"o":{"a":1,"b":2},"n":1})", R"({"o":{"b":2},"n":1})"},
    {"empty values stay dropped", R"({"a":1})", R"({"a":1,"e":{}})", R"({"a":2,"n":null})", R"({"a":2})"},
};

// The rows' names contain spaces and commas, which are not allowed in a test name, so they are
// converted first.
INSTANTIATE_TEST_SUITE_P(Cases, JsonMerge, testing::ValuesIn(mergeCases),
                         [](const testing::TestParamInfo<MergeCase>& info) {
                             return TestSupport::CaseName(info.param.name);
                         });

// Base and theirs both hold coin 1, so mine's 3 is stored as it stands. The results are compared
// as exact text here, which also pins that the empty object x is dropped from what is written.
TEST(JsonMergeResolve, TakesMineAsItIsWhenNothingChangedSince) {
    // Counting from base would double mine's change if base and theirs are one value.
    EXPECT_EQ(
        Cloud::ResolveWrite(JsonText(R"({"coin":1})"), JsonText(R"({"coin":3,"x":{}})"), JsonText(R"({"coin":1})")),
        JsonText(R"({"coin":3})"));
    EXPECT_TRUE(Cloud::SameJson(JsonText(R"({"a":1,"b":[1.0]})"), JsonText(R"({"b":[1],"a":1})")));
    // Starts as true, so the false below must come from the call. The flag is needed because an
    // absent result alone could also mean that there is no value.
    bool valid = true;
    EXPECT_FALSE(Cloud::SortedJsonText("{nope", &valid));
    EXPECT_FALSE(valid);
}

}  // namespace
