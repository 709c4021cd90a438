// A save as the changes it makes: each merge rule as a patch that stores what the merge
// would, whatever others stored meanwhile, or as no patch where only a merge can.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cloud/JsonMerge.h"
#include "cloud/WritePatch.h"
#include "support/CaseName.h"

namespace {

using Cloud::JsonText;
using Json = nlohmann::json;

// A null pointer becomes an empty optional, so a row can say that no record exists at all, which
// differs from a record holding some JSON text.
JsonText Text(const char* json) { return json ? JsonText(json) : std::nullopt; }

// PatchOf sees just base and mine. The row's theirs comes in afterwards, when the finished patch
// is applied to it and the result is held against the three-way merge.
struct PatchCase {
    const char* name;
    const char* base;  // nullptr: nothing there
    const char* mine;
    const char* theirs;  // what others stored meanwhile
    const char* patch;   // nullptr: no patch, the write merges
};

class WritePatchRules : public testing::TestWithParam<PatchCase> {};

// Two routes must meet. For coin 1000 to 1050 with theirs at 900, the patch is an increment of 50,
// which makes 950 of theirs, and MergeJson given all three texts must also come to 950.
TEST_P(WritePatchRules, StoresWhatTheMergeWould) {
    const PatchCase& c = GetParam();
    const std::optional<Cloud::WritePatch> patch = Cloud::PatchOf(Text(c.base), Text(c.mine));
    // A row without a patch ends here, as there is nothing to apply; its theirs is not read.
    if (!c.patch) {
        // GoogleTest evaluates the streamed message only on failure, so an empty patch is not
        // dereferenced.
        EXPECT_FALSE(patch) << patch->dump();
        return;
    }
    // Must be an ASSERT: the lines below dereference the patch.
    ASSERT_TRUE(patch);
    // Both sides are compared as JSON values, so the key order and spacing of the table's text do
    // not matter.
    EXPECT_EQ(*patch, Json::parse(c.patch));
    const JsonText merged = Cloud::MergeJson(Text(c.base), Text(c.mine), Text(c.theirs));
    const JsonText applied = Cloud::AppliedPatch(Text(c.theirs), *patch);
    EXPECT_TRUE(Cloud::SameJson(applied, merged))
        << applied.value_or("nothing") << " merged: " << merged.value_or("nothing");
}

// Patch keys are paths joined by slashes, with list entries named by index. In the buildings row,
// level 1 to 2 in the second entry becomes an increment of 1 at b/1/level, so the broken flag
// theirs set in the first entry survives. With no base there is nothing to count from, so coin is
// stored as 10 and replaces their 20. An empty patch ({}) means nothing to store, unlike nullptr,
// which means that no patch can express the change.
const PatchCase patchCases[] = {
    {"counters are increments", R"({"coin":1000})", R"({"coin":1050})", R"({"coin":900})",
     R"({"coin":{".sv":{"increment":50}}})"},
    {"fractional counters", R"({"coin":1.5})", R"({"coin":2})", R"({"coin":1})",
     R"({"coin":{".sv":{"increment":0.5}}})"},
    {"a number in a list counts too", R"({"l":[1,2]})", R"({"l":[1,5]})", R"({"l":[3,2]})",
     R"({"l/1":{".sv":{"increment":3}}})"},
    {"moments are values", R"({"attackTime":1})", R"({"attackTime":5})", R"({"attackTime":3})", R"({"attackTime":5})"},
    {"moments in list entries are values", R"({"r":[{"attackTime":1}]})", R"({"r":[{"attackTime":4}]})",
     R"({"r":[{"attackTime":2}]})", R"({"r/0/attackTime":4})"},
    {"texts are values", R"({"name":"a","n":1})", R"({"name":"b","n":1})", R"({"name":"c","n":2})", R"({"name":"b"})"},
    {"a number that was a text is a value", R"({"coin":"x"})", R"({"coin":3})", R"({"coin":"y"})", R"({"coin":3})"},
    {"objects change key by key", R"({"p":{"x":"a","y":1}})", R"({"p":{"x":"b","y":1}})", R"({"p":{"x":"a","y":3}})",
     R"({"p/x":"b"})"},
    {"buildings change by place", R"({"b":[{"level":1,"broken":0},{"level":1,"broken":0}]})",
     R"({"b":[{"level":1,"broken":0},{"level":2,"broken":0}]})",
     R"({"b":[{"level":1,"broken":1},{"level":1,"broken":0}]})", R"({"b/1/level":{".sv":{"increment":1}}})"},
    {"entries theirs appended stay", R"({"s":[{"p":true}]})", R"({"s":[{"p":false}]})",
     R"({"s":[{"p":true},{"p":true}]})", R"({"s/0/p":false})"},
    {"a removed key is null", R"({"a":1,"b":"x"})", R"({"a":1})", R"({"a":1,"b":"x","c":2})", R"({"b":null})"},
    {"an object mine emptied keeps what theirs added", R"({"o":{"a":"1"},"n":1})", R"({"n":1})",
     R"({"o":{"a":"1","b":"2"},"n":1})", R"({"o/a":null})"},
    {"a new object is made key by key", R"({"a":1})", R"({"a":1,"n":{"q":2}})", R"({"a":1,"n":{"r":3}})",
     R"({"n/q":2})"},
    {"a new list is a value", R"({"a":1})", R"({"a":1,"l":["x"]})", R"({"a":2})", R"({"l":["x"]})"},
    {"a record made anew", nullptr, R"({"coin":5,"p":{"x":1}})", nullptr, R"({"coin":5,"p/x":1})"},
    {"both made the record anew", nullptr, R"({"coin":10,"n":"m"})", R"({"coin":20,"t":"t"})",
     R"({"coin":10,"n":"m"})"},
    {"nothing changed", R"({"coin":1})", R"({"coin":1,"e":{}})", R"({"coin":7})", R"({})"},
    {"a list that grew merges", R"({"f":["a"]})", R"({"f":["a","b"]})", R"({"f":["a","c"]})", nullptr},
    {"a list that shrank merges", R"({"f":["a","b"]})", R"({"f":["b"]})", R"({"f":["a","b","c"]})", nullptr},
    {"a list mine emptied merges", R"({"r":["a"],"n":1})", R"({"n":1})", R"({"r":["a","b"],"n":1})", nullptr},
    {"a list inside an object mine emptied merges", R"({"o":{"r":["a"]},"n":1})", R"({"n":1})", R"({"n":1})", nullptr},
    {"the record removed merges", R"({"a":1})", nullptr, R"({"a":1})", nullptr},
    {"a top that is no object merges", R"({"a":1})", R"([1])", R"({"a":1})", nullptr},
};

// GoogleTest allows only letters, digits and underscores in these suffixes and wants them unique,
// so the phrases go through CaseName.
INSTANTIATE_TEST_SUITE_P(Cases, WritePatchRules, testing::ValuesIn(patchCases),
                         [](const testing::TestParamInfo<PatchCase>& info) {
                             return TestSupport::CaseName(info.param.name);
                         });

// The writer's id must be the path segment after the collection; deeper segments, as in the quest
// path, may follow it.
TEST(WritePatch, GoesOnlyToTheWritersOwnRecords) {
    EXPECT_TRUE(Cloud::PatchFitsPath("PlayerData/ann", "ann"));
    EXPECT_TRUE(Cloud::PatchFitsPath("PlayerQuestData/ann/lunch", "ann"));
    EXPECT_FALSE(Cloud::PatchFitsPath("PlayerData/bob", "ann")) << "a raid hit is judged whole";
    EXPECT_FALSE(Cloud::PatchFitsPath("PlayerData/ann", ""));
    EXPECT_FALSE(Cloud::PatchFitsPath("Version", "ann"));
}

// A patch whose answer never came is judged by what the backend holds now.
TEST(WritePatch, ShowsWhetherALostPatchWasDone) {
    const JsonText base = R"({"coin":10,"name":"a"})";
    // This patch mixes both kinds of change: coin is an increment of 5 and name is the plain value
    // b.
    const Cloud::WritePatch both = *Cloud::PatchOf(base, JsonText(R"({"coin":15,"name":"b"})"));
    // Coin 12 is not the 15 the patch alone would give, since others may have counted too. The
    // stored name b settles it, and with name a the same coin proves nothing.
    EXPECT_TRUE(Cloud::ShowsPatch(JsonText(R"({"coin":12,"name":"b"})"), base, both));
    EXPECT_FALSE(Cloud::ShowsPatch(JsonText(R"({"coin":12,"name":"a"})"), base, both));
    // With a counter alone, the number has to tell: 10 + 5 = 15 shows the patch, an unchanged 10
    // does not.
    const Cloud::WritePatch counter = *Cloud::PatchOf(base, JsonText(R"({"coin":15,"name":"a"})"));
    EXPECT_TRUE(Cloud::ShowsPatch(JsonText(R"({"coin":15,"name":"a"})"), base, counter));
    EXPECT_FALSE(Cloud::ShowsPatch(base, base, counter));
    // The patch sets name to null, so the key's absence is the proof.
    const Cloud::WritePatch removal = *Cloud::PatchOf(base, JsonText(R"({"coin":10})"));
    EXPECT_TRUE(Cloud::ShowsPatch(JsonText(R"({"coin":10})"), base, removal));
    EXPECT_FALSE(Cloud::ShowsPatch(base, base, removal));
}

}  // namespace
