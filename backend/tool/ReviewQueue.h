#pragma once
// The reviewer's view of the players' quest records, as plain JSON work: which submissions
// wait for an answer, and a quest record with one of them answered. No database here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"

namespace Tool {

// A submission by place: "<playerId>/<meal>/<index into allSubmissions>". Submission ids are
// not unique (a placeholder is "None"; a note and a photo of one second share one), places are:
// the game only ever appends.
struct SubmissionRef {
    std::string playerId;
    std::string meal;  // breakfast, lunch or dinner
    size_t index = 0;
    std::string Text() const { return playerId + "/" + meal + "/" + std::to_string(index); }
};
Core::Result<SubmissionRef> ParseRef(std::string_view text);

struct Submission {
    SubmissionRef ref;
    int64_t time = 0;
    std::string submissionId;
    bool pending = false;
    bool isPhoto = false;       // otherwise a note
    bool placeholder = false;   // the game's stand-in ("None") for a photo while it uploads
    bool uploading = false;     // a placeholder still pending: its photo has not been filed
    std::string text;           // a note's text
    std::string imageUrl;       // a photo's download address
    size_t repliesWaiting = 0;  // replies of the meal the player has not taken yet
};

// Every pending submission of every player, oldest first (then by player, meal and place),
// from the JSON of the whole "PlayerQuestData" node. Malformed entries are skipped.
Core::Result<std::vector<Submission>> ListPending(std::string_view allQuestData);
// A page of the reviewers' queue as the core gives it (BackendCore::PendingReviews): the
// page's submissions, oldest first, and the cursor of the next page (empty after the last).
struct PendingPage {
    std::vector<Submission> submissions;
    std::string next;
};
Core::Result<PendingPage> ReadPendingPage(std::string_view pageJson);
// One submission of one player's quest record.
Core::Result<Submission> FindSubmission(std::string_view questRecord, const SubmissionRef& ref);

struct Gift {
    std::string type;
    int32_t amount = 0;
};
// "coin:5" → {coin, 5}; only the kinds the game pays, up to Common::MaxGiftAmount.
Core::Result<Gift> ParseGift(std::string_view text);
// The gifts of a meal in the quest constants' JSON ("QuestConstants/default_id").
std::vector<Gift> MealGifts(std::string_view questConstants, const std::string& meal);
// What the gifts pay, one entry per paid kind (zero included, so that a reply that gives
// nothing says so): the gifts a reply is written with.
std::vector<Gift> PaidGifts(const std::vector<Gift>& gifts);
// "150 coins and 2 energy".
std::string DescribeGifts(const std::vector<Gift>& gifts);

struct Answer {
    std::string text;
    std::vector<Gift> gifts;
    int64_t time = 0;
};
// The quest record with the submission no longer pending and the reply added to its meal.
// Refused for a submission that is not there or is answered already, and for an empty text.
Core::Result<std::string> ApplyAnswer(std::string_view questRecord, const SubmissionRef& ref, const Answer& answer);

// The object name and token of a bucket download address ("…/<name>?token=<token>"); none
// when the address has not that shape or the name could leave the bucket. A server's
// addresses ("…/v0/b/<bucket>/o/<name>?token=<token>") also name the bucket.
struct ObjectAddress {
    std::string name;
    std::string token;
    std::string bucket;  // empty when the address names none
};
std::optional<ObjectAddress> ParseObjectAddress(std::string_view address);

}  // namespace Tool
