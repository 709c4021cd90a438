/*
 * Feeds short pieces of text to the review tool's functions and checks the values or errors that
 * come back, with no fixture, database or network. References, gifts and photo addresses are
 * parsed from rows of good and bad text. Quest records go two ways: ListPending reads the records
 * of many players and gives out references, and ApplyAnswer takes one such reference with a single
 * player's record and returns that record rewritten as text. The constant records are never
 * changed, so the tests may run in any order.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tool/ReviewQueue.h"

namespace {

using namespace Tool;

struct RefCase {
    const char* text;
    bool valid;
};

TEST(ReviewQueue, SubmissionsAreNamedByPlayerMealAndPlace) {
    // The meal must be a known one, so "supper" fails, and the place must be plain digits up to
    // the end of the text. "u.1" shows that a dot is refused in a player's id, and the last row
    // that a fourth part is refused rather than ignored.
    for (const RefCase c : {RefCase{"u1/lunch/0", true}, RefCase{"u1/dinner/12", true}, RefCase{"u1/supper/0", false},
                            RefCase{"u1/lunch/x", false}, RefCase{"u1/lunch/", false}, RefCase{"u1/lunch/-1", false},
                            RefCase{"u.1/lunch/0", false}, RefCase{"lunch/0", false}, RefCase{"", false},
                            RefCase{"u1/lunch/0/1", false}}) {
        SCOPED_TRACE(c.text);
        const auto ref = ParseRef(c.text);
        EXPECT_EQ(ref.Ok(), c.valid) << ref.error;
        // A reference must survive the round trip: "u1/dinner/12" parses to place 12 and is
        // written back as the same text.
        if (c.valid) { EXPECT_EQ(ref.value.Text(), c.text); }
    }
}

// Several entries are malformed and must be skipped without failing the whole listing: the 7
// inside a list, a meal that is a string and a player that is a number. bob100 has the lowest time
// but is not pending, so it must not appear.
const char* const allRecords = R"({
  "bob": {"lunch": {"allSubmissions": [
      {"time": 300, "submissionId": "bob300", "text": "soup", "pending": true},
      {"time": 100, "submissionId": "bob100", "text": "old", "pending": false}]}},
  "ann": {
    "dinner": {"allSubmissions": [
      {"time": 200, "submissionId": "None", "pending": true},
      {"time": 200, "submissionId": "ann200", "imageUrl": "file:///b/ann200.jpg?token=t", "pending": true}],
      "unseenReplies": [{"text": "hi"}]},
    "breakfast": {"allSubmissions": [{"time": 200, "submissionId": "ann200", "text": "oats", "pending": true}, 7]},
    "lunch": "not a meal"},
  "eve": 5
})";

TEST(ReviewQueue, PendingSubmissionsOfEveryPlayerComeOldestFirst) {
    const auto pending = ListPending(allRecords);
    ASSERT_TRUE(pending.Ok()) << pending.error;
    std::vector<std::string> order;
    for (const Submission& s : pending.value) order.push_back(s.ref.Text());
    // Time decides first, so the three entries of 200 precede bob's 300 although bob stands first
    // in the text. Equal times fall back to player, meal and place, which puts breakfast before
    // dinner.
    EXPECT_EQ(order, (std::vector<std::string>{"ann/breakfast/0", "ann/dinner/0", "ann/dinner/1", "bob/lunch/0"}));
    // This entry has the id "None" and neither text nor imageUrl, which is read as a photo whose
    // upload has not finished.
    const Submission& placeholder = pending.value[1];
    EXPECT_TRUE(placeholder.isPhoto);
    EXPECT_TRUE(placeholder.uploading);
    const Submission& photo = pending.value[2];
    EXPECT_TRUE(photo.isPhoto);
    EXPECT_FALSE(photo.uploading);
    EXPECT_EQ(photo.imageUrl, "file:///b/ann200.jpg?token=t");
    // Replies are counted for the meal, not the submission: ann's dinner has one entry in
    // unseenReplies.
    EXPECT_EQ(photo.repliesWaiting, 1u);
    EXPECT_EQ(pending.value[0].text, "oats");
    EXPECT_FALSE(pending.value[0].isPhoto);

    // A JSON null means no players, which is a successful empty list, while JSON that breaks off
    // is an error.
    EXPECT_TRUE(ListPending("null").Ok());
    EXPECT_TRUE(ListPending("null").value.empty());
    EXPECT_FALSE(ListPending("{").Ok());
}

// A single player's record, so the meals are at the top with no player key above them. Place 0 of
// lunch is pending, place 1 is answered, and dinner has no submissions at all; the refusals below
// depend on each of these.
const char* const bobRecord = R"({"lunch": {"allSubmissions": [
    {"time": 300, "submissionId": "bob300", "text": "soup", "pending": true},
    {"time": 100, "submissionId": "bob100", "text": "old", "pending": false}],
    "firebase_anchor": ""}, "dinner": {"firebase_anchor": "kept"}, "firebase_anchor": ""})";

TEST(ReviewQueue, AnAnswerClearsThePendingMarkAndAddsTheReplyLeavingTheRestAlone) {
    const SubmissionRef ref{"bob", "lunch", 0};
    const auto answered =
        ApplyAnswer(bobRecord, ref, Answer{"Lovely soup!", {Gift{"coin", 5}, Gift{"energy", 2}}, 400});
    ASSERT_TRUE(answered.Ok()) << answered.error;
    const nlohmann::json record = nlohmann::json::parse(answered.value);
    EXPECT_FALSE(record["lunch"]["allSubmissions"][0]["pending"].get<bool>());
    EXPECT_EQ(record["lunch"]["allSubmissions"][0]["text"], "soup");
    EXPECT_EQ(record["dinner"]["firebase_anchor"], "kept");
    // bobRecord has no unseenReplies, so the answer has to create the list. The size is asserted
    // first because indexing past the end of a const JSON array is undefined.
    ASSERT_EQ(record["lunch"]["unseenReplies"].size(), 1u);
    const nlohmann::json& reply = record["lunch"]["unseenReplies"][0];
    EXPECT_EQ(reply["text"], "Lovely soup!");
    // The Answer holds no id; bob300 is looked up from the entry the reference points at.
    EXPECT_EQ(reply["submissionId"], "bob300");
    EXPECT_EQ(reply["time"], 400);
    EXPECT_EQ(reply["gift"], nlohmann::json::parse(R"([{"type":"coin","amount":5},{"type":"energy","amount":2}])"));

    // A second reply goes after the first.
    const auto again = ApplyAnswer(bobRecord, SubmissionRef{"bob", "lunch", 0}, Answer{"x", {}, 1});
    ASSERT_TRUE(again.Ok());
}

// The error is only a fragment searched for in the message, so "no submission" also matches longer
// wordings.
struct RefusedCase {
    const char* why;
    SubmissionRef ref;
    const char* text;
    const char* error;
};

TEST(ReviewQueue, AnswersAreRefusedForWhatCannotBeAnswered) {
    // Lunch has places 0 and 1, so 2 is the first beyond the list. The empty text is tried on the
    // pending place 0, where nothing but the text can cause the refusal.
    for (const RefusedCase& c : {RefusedCase{"answered", {"bob", "lunch", 1}, "ok", "answered already"},
                                 RefusedCase{"beyond the list", {"bob", "lunch", 2}, "ok", "no submission bob/lunch/2"},
                                 RefusedCase{"no submissions", {"bob", "dinner", 0}, "ok", "no submission"},
                                 RefusedCase{"no meal", {"bob", "breakfast", 0}, "ok", "no submission"},
                                 RefusedCase{"empty text", {"bob", "lunch", 0}, "", "give the reply's text"}}) {
        SCOPED_TRACE(c.why);
        const auto answered = ApplyAnswer(bobRecord, c.ref, Answer{c.text, {}, 1});
        EXPECT_FALSE(answered.Ok());
        EXPECT_NE(answered.error.find(c.error), std::string::npos) << answered.error;
    }
    EXPECT_FALSE(ApplyAnswer("null", SubmissionRef{"bob", "lunch", 0}, Answer{"ok", {}, 1}).Ok());
}

TEST(ReviewQueue, GiftsAreKindAndAmount) {
    EXPECT_EQ(ParseGift("coin:5").value.type, "coin");
    EXPECT_EQ(ParseGift("energy:0").value.amount, 0);
    // Kinds are case-sensitive, the amount must be digits to the end, and both a number too big
    // for 32 bits and 100001 are refused. "star" and "shield" are refused as kinds, whatever the
    // amount.
    for (const char* bad : {"coin", ":5", "coin:", "coin:-1", "coin:5x", "co in:5", "coin:99999999999", "star:5",
                            "shield:1", "Coin:5", "coin:100001"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseGift(bad).Ok());
    }
    EXPECT_NE(ParseGift("shield:1").error.find("pays only coin and energy"), std::string::npos);
    // What a reply is written with: each paid kind once, added up, zero included.
    const auto paid = PaidGifts({Gift{"coin", 100}, Gift{"star", 4}, Gift{"coin", 50}});
    ASSERT_EQ(paid.size(), 2u);
    EXPECT_EQ(paid[0].type + ":" + std::to_string(paid[0].amount), "coin:150");
    EXPECT_EQ(paid[1].type + ":" + std::to_string(paid[1].amount), "energy:0");
    // 100 and 50 coins add up to 150 and the star is dropped. The zero energy that PaidGifts keeps
    // is left out of the description, which is why an empty list reads "nothing".
    EXPECT_EQ(DescribeGifts(paid), "150 coins");
    EXPECT_EQ(DescribeGifts({Gift{"coin", 1}, Gift{"energy", 2}}), "1 coin and 2 energy");
    EXPECT_EQ(DescribeGifts({}), "nothing");
    const auto gifts =
        MealGifts(R"({"lunch":{"gift":[{"type":"coin","amount":5},{"type":"energy","amount":2}]}})", "lunch");
    ASSERT_EQ(gifts.size(), 2u);
    EXPECT_EQ(gifts[1].type, "energy");
    // MealGifts has no error to return: a meal without gifts and text that is not JSON both give
    // an empty list.
    EXPECT_TRUE(MealGifts(R"({"lunch":{}})", "lunch").empty());
    EXPECT_TRUE(MealGifts("not json", "lunch").empty());
}

struct AddressCase {
    const char* address;
    const char* name;  // empty: refused
    const char* token;
    const char* bucket = "";
};

TEST(ReviewQueue, OnlyBucketAddressesNameAPhotoFile) {
    // Escapes are decoded before the name is judged: "a%2Fb.jpg" is accepted as "a/b.jpg", but
    // "a%2F..%2F..%2Fb.jpg" becomes a path with ".." parts and is refused. A missing or empty
    // token refuses the address too. An unusable bucket part does not: the name and token still
    // come back, with the bucket left empty.
    for (const AddressCase& c :
         {AddressCase{"file:///p/bucket/ann1700000000.jpg?token=abc", "ann1700000000.jpg", "abc"},
          AddressCase{"https://x.example/b/a%20b.jpg?token=t", "a b.jpg", "t"},
          AddressCase{"http://127.0.0.1:8/v0/b/meal-village.example/o/ann1.jpg?token=t", "ann1.jpg", "t",
                      "meal-village.example"},
          AddressCase{"http://h/v0/b/bad%20bucket/o/ann1.jpg?token=t", "ann1.jpg", "t", ""},
          AddressCase{"http://h/v0/b//o/ann1.jpg?token=t", "ann1.jpg", "t", ""},
          AddressCase{"http://h/v0/b/x/objects/ann1.jpg?token=t", "ann1.jpg", "t", ""},
          AddressCase{"file:///p/bucket/..?token=t", "", ""},
          AddressCase{"file:///p/bucket/a%2Fb.jpg?token=t", "a/b.jpg", "t"},
          AddressCase{"file:///p/bucket/a%2F..%2F..%2Fb.jpg?token=t", "", ""},
          AddressCase{"file:///p/bucket/%2Fetc%2Fpasswd?token=t", "", ""},
          AddressCase{"file:///p/bucket/a.jpg", "", ""}, AddressCase{"file:///p/bucket/a.jpg?token=", "", ""},
          AddressCase{"file:///p/bucket/a%2.jpg?token=t", "", ""}, AddressCase{"", "", ""}}) {
        SCOPED_TRACE(c.address);
        const auto object = ParseObjectAddress(c.address);
        if (std::string(c.name).empty()) {
            EXPECT_FALSE(object);
            // A refused address has no object, so the checks below must not be reached.
            continue;
        }
        ASSERT_TRUE(object);
        EXPECT_EQ(object->name, c.name);
        EXPECT_EQ(object->token, c.token);
        EXPECT_EQ(object->bucket, c.bucket);
    }
}

}  // namespace
