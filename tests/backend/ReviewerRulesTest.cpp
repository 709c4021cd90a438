/*
 * Checks what a reviewer may do to another player's quest record: clear pending marks and append
 * replies, and nothing more. Before each test the records of u2 are stored as admin, then the
 * reviewer r1 tries to change them. The same rules are tried by three routes: a Set of the whole
 * record with one edit in it, a Set on a deeper path, and an Update whose callback returns the new
 * record.
 */
#include "CoreFixture.h"

#include <nlohmann/json.hpp>

#include "core/AccessRules.h"

namespace {

using Core::Identity;

// u2's quest record: lunch has a pending note and an answered one with a reply.
const char* const questRecord = R"({
  "breakfast": {"firebase_anchor": ""},
  "lunch": {
    "allSubmissions": [
      {"time": 1, "submissionId": "u21", "text": "salad", "imageUrl": "", "pending": true},
      {"time": 2, "submissionId": "u22", "text": "soup", "imageUrl": "", "pending": false}
    ],
    "unseenReplies": [{"time": 3, "submissionId": "u22", "text": "good", "firebase_anchor": "test"}],
    "firebase_anchor": ""
  },
  "firebase_anchor": ""
})";

// One row is one edit to questRecord, with the verdict expected when the edited record is written
// back whole.
struct ChangeCase {
    const char* name;
    const char* pointer;  // a JSON pointer into the record
    const char* value;    // the new JSON there; empty removes it
    bool allowed;
};
// GoogleTest finds this through the argument's namespace and prints the row's name in failures
// instead of the bytes of the struct.
void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

// Serves both the TEST_P below and the plain TEST_F tests; GetParam may be called only from the
// former.
class ReviewerAnswers : public CoreFixture, public testing::WithParamInterface<ChangeCase> {
public:
    Identity reviewer{"r1", false, true};

    void SetUp() override {
        CoreFixture::SetUp();
        // Written as admin because the reviewer could not do it: creating a quest record for
        // another player or writing their PlayerData is refused.
        AdminSet("PlayerQuestData/u2", questRecord);
        AdminSet("PlayerData/u2", R"({"coin":5})");
    }

    // Applies the edit to a fresh parse, so rows do not affect one another. For
    // "/lunch/allSubmissions/1" with an empty value, the parent is the allSubmissions array and
    // the last part "1" is the element removed.
    static std::string Changed(const ChangeCase& c) {
        nlohmann::json record = nlohmann::json::parse(questRecord);
        const nlohmann::json::json_pointer at(c.pointer);
        if (std::string(c.value).empty()) {
            nlohmann::json& parent = record.at(at.parent_pointer());
            // Arrays erase by number and objects by key, while the pointer's last part is text in
            // both cases.
            if (parent.is_array()) {
                parent.erase(std::stoul(at.back()));
            } else {
                parent.erase(at.back());
            }
        } else {
            // Indexing by pointer creates what is missing: "/dinner" adds a key, and
            // "/lunch/unseenReplies/1" is one past the single reply, so it appends.
            record[at] = nlohmann::json::parse(c.value);
        }
        return record.dump();
    }
};

TEST_P(ReviewerAnswers, OnlyClearPendingMarksAndAddReplies) {
    const ChangeCase& c = GetParam();
    const Core::Status whole = core->Set(reviewer, "PlayerQuestData/u2", Changed(c));
    EXPECT_EQ(whole.Ok(), c.allowed) << whole.error;
}

// The first row's value is two quote characters, the JSON empty string already stored there, and
// so not a removal. Dropping the pending mark counts as clearing it. A reply may only be added
// after the existing ones, and must be an object.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReviewerAnswers,
    testing::Values(ChangeCase{"unchanged", "/firebase_anchor", R"("")", true},
                    ChangeCase{"answered", "/lunch/allSubmissions/0/pending", "false", true},
                    ChangeCase{"answered by dropping the mark", "/lunch/allSubmissions/0/pending", "", true},
                    ChangeCase{"reply added", "/lunch/unseenReplies/1",
                               R"({"text":"nice","gift":[{"type":"coin","amount":5}]})", true},
                    ChangeCase{"first reply of a meal", "/dinner", R"({"unseenReplies":[{"text":"hi"}]})", true},
                    ChangeCase{"made pending again", "/lunch/allSubmissions/1/pending", "true", false},
                    ChangeCase{"note rewritten", "/lunch/allSubmissions/0/text", R"("chips")", false},
                    ChangeCase{"submission removed", "/lunch/allSubmissions/1", "", false},
                    ChangeCase{"submission added", "/lunch/allSubmissions/2", R"({"text":"x","pending":true})", false},
                    ChangeCase{"reply taken away", "/lunch/unseenReplies/0", "", false},
                    ChangeCase{"reply rewritten", "/lunch/unseenReplies/0/text", R"("bad")", false},
                    ChangeCase{"reply not an object", "/lunch/unseenReplies/1", R"("hi")", false},
                    ChangeCase{"anchor changed", "/firebase_anchor", R"("r")", false},
                    ChangeCase{"meal anchor changed", "/lunch/firebase_anchor", R"("r")", false},
                    ChangeCase{"field added", "/extra", "1", false}));

TEST_F(ReviewerAnswers, AnswerAtDepthAndNothingElse) {
    // A write to a single field is held to the rule for the record around it: the pending mark may
    // be cleared, the text of a submission may not change.
    EXPECT_TRUE(core->Set(reviewer, "PlayerQuestData/u2/lunch/allSubmissions/0/pending", "false").Ok());
    EXPECT_FALSE(core->Set(reviewer, "PlayerQuestData/u2/lunch/allSubmissions/1/text", R"("x")").Ok());
    EXPECT_FALSE(core->Set(reviewer, "PlayerQuestData/u2", "null").Ok());                       // cannot remove
    EXPECT_FALSE(core->Set(reviewer, "PlayerQuestData/u9", R"({"firebase_anchor":""})").Ok());  // nor make
    EXPECT_FALSE(core->Set(reviewer, "PlayerQuestData", R"({"u2":{}})").Ok());
    EXPECT_FALSE(core->Set(reviewer, "PlayerData/u2", R"({"coin":4})").Ok());
    EXPECT_FALSE(core->Get(reviewer, "PlayerData/u2").Ok());
    // Reviewers can read the quest records of all players at once, but not another player's
    // PlayerData.
    EXPECT_TRUE(core->Get(reviewer, "PlayerQuestData").Ok());
    // Their own records are theirs, as for any player.
    EXPECT_TRUE(core->Set(reviewer, "PlayerQuestData/r1", R"({"firebase_anchor":"mine"})").Ok());
    EXPECT_TRUE(core->Set(reviewer, "PlayerData/r1", R"({"coin":1})").Ok());
}

TEST_F(ReviewerAnswers, UpdateAppliesTheSameRules) {
    // Update hands the callback the stored JSON and stores what it returns. The optional is read
    // unchecked because SetUp has stored this record.
    auto answer = core->Update(reviewer, "PlayerQuestData/u2", [](const std::optional<std::string>& json) {
        nlohmann::json record = nlohmann::json::parse(*json);
        record["lunch"]["allSubmissions"][0]["pending"] = false;
        record["lunch"]["unseenReplies"].push_back({{"text", "well done"}});
        return Core::Result<std::string>::Of(record.dump());
    });
    ASSERT_TRUE(answer.Ok()) << answer.error;
    const nlohmann::json stored = nlohmann::json::parse(*AdminGet("PlayerQuestData/u2"));
    EXPECT_FALSE(stored["lunch"]["allSubmissions"][0]["pending"].get<bool>());
    EXPECT_EQ(stored["lunch"]["unseenReplies"].size(), 2u);

    // Ignores the stored record and returns one without its meals, which must be refused like the
    // same change made by Set.
    auto tamper = core->Update(reviewer, "PlayerQuestData/u2", [](const std::optional<std::string>&) {
        return Core::Result<std::string>::Of(R"({"firebase_anchor":"gone"})");
    });
    EXPECT_FALSE(tamper.Ok());
    EXPECT_NE(tamper.error.find("permission denied"), std::string::npos) << tamper.error;
    // u3 is neither the owner nor a reviewer, so even handing back the record unchanged is
    // refused, though a reviewer may do that.
    EXPECT_FALSE(
        core->Update(Identity::User("u3"), "PlayerQuestData/u2",
                     [](const std::optional<std::string>& json) { return Core::Result<std::string>::Of(*json); })
            .Ok());
}

}  // namespace
