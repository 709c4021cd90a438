/*
 * Reads and changes quest records purely as JSON text, so nothing here touches the database.
 * ListPending, ReadPendingPage and FindSubmission all turn an entry into a Submission through
 * Describe, which keeps their view of it the same, and the place they report is the one ParseRef
 * reads back. ApplyAnswer looks the submission up again before it changes a record. Entries of a
 * wrong shape are skipped or count as absent, while text that is not JSON is an error, except in
 * MealGifts, where it gives no gifts. Gifts go through one reward calculation, whether they are
 * written or described.
 */
#include "tool/ReviewQueue.h"

#include <algorithm>
#include <set>
#include <charconv>
#include <tuple>

#include <nlohmann/json.hpp>

#include "common/ReplyReward.h"
#include "core/DbPath.h"
#include "core/FileStore.h"

namespace Tool {
namespace {

using Json = nlohmann::ordered_json;

// These are the accepted meals and also their order in a listing, so moving one changes how
// submissions of the same time are sorted.
constexpr const char* Meals[] = {"breakfast", "lunch", "dinner"};
constexpr const char* Placeholder = "None";

// Compares the characters, not the pointers, and exactly: "Lunch" is not a meal.
bool IsMeal(std::string_view meal) { return std::find(std::begin(Meals), std::end(Meals), meal) != std::end(Meals); }

// An absent key and a value of another type both give the empty string, so a malformed record
// cannot throw here.
std::string Text(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Only whole numbers count: 5 gives 5, while 5.5, "5" and an absent key give 0.
int64_t Integer(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_number_integer() ? found->get<int64_t>() : 0;
}

bool Flag(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// The pointer leads into `meal` and is good only while that JSON lives unchanged; null means no
// such array.
const Json* List(const Json& meal, const char* key) {
    const auto found = meal.find(key);
    return found != meal.end() && found->is_array() ? &*found : nullptr;
}

// Derives the flags from the raw entry. With the id "None" and pending true it is a placeholder,
// uploading and a photo, although its imageUrl is empty; once pending is false it is no longer
// uploading. An entry with neither that id nor an imageUrl is a note. `meal` is needed because the
// replies are kept per meal, not per submission.
Submission Describe(const Json& entry, const Json& meal, SubmissionRef ref) {
    Submission s;
    s.ref = std::move(ref);
    s.time = Integer(entry, "time");
    s.submissionId = Text(entry, "submissionId");
    s.pending = Flag(entry, "pending");
    s.text = Text(entry, "text");
    s.imageUrl = Text(entry, "imageUrl");
    s.placeholder = s.submissionId == Placeholder;
    s.uploading = s.placeholder && s.pending;
    s.isPhoto = s.placeholder || !s.imageUrl.empty();
    if (const Json* replies = List(meal, "unseenReplies")) s.repliesWaiting = replies->size();
    return s;
}

// Parses without exceptions: bad text yields a discarded value, which becomes an error that names
// `what` was being read.
Core::Result<Json> Parse(std::string_view text, const char* what) {
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) return Core::Result<Json>::Fail(std::string(what) + " is not valid JSON");
    return Core::Result<Json>::Of(std::move(value));
}

// The digit's value, or -1 for any other character, which the caller has to check before combining
// two digits.
int FromHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Built by appending: GCC 12's -O3 warns falsely (-Wrestrict) on "\"" + std::string(...).
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    quoted.append(text);
    quoted += '"';
    return quoted;
}

// Plain ranges instead of isalnum, so the locale has no say. A slash or a percent sign is refused,
// so the name stays a single unencoded path part.
bool IsBucketName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_';
    });
}

// "<bucket>" of a folder "…/v0/b/<bucket>/o"; empty for any other folder.
std::string BucketOf(std::string_view folder) {
    constexpr std::string_view marker = "/v0/b/";
    const size_t at = folder.rfind(marker);
    // The length check keeps the subtraction below from wrapping around: in "/v0/b/o" the closing
    // "/o" overlaps the marker, and 7 is less than 0 + 6 + 2. In "h/v0/b/pics/o" the marker is at
    // 1 and the size is 13, so 4 characters from position 7 are taken: "pics".
    if (at == std::string_view::npos || !folder.ends_with("/o") || folder.size() < at + marker.size() + 2) return "";
    const std::string_view bucket = folder.substr(at + marker.size(), folder.size() - 2 - at - marker.size());
    return IsBucketName(bucket) ? std::string(bucket) : std::string();
}

}  // namespace

// Splits at the first two slashes: in "abc/lunch/2" they are at 3 and 9, which gives "abc",
// "lunch" and 2. It checks the form only; whether the submission exists is for FindSubmission to
// say.
Core::Result<SubmissionRef> ParseRef(std::string_view text) {
    using R = Core::Result<SubmissionRef>;
    const auto bad = [&] {
        return R::Fail(Quoted(text) + " is not a submission; give PLAYER/MEAL/INDEX as review pending lists it");
    };
    const size_t first = text.find('/');
    const size_t second = first == std::string_view::npos ? first : text.find('/', first + 1);
    if (second == std::string_view::npos) return bad();
    SubmissionRef ref;
    ref.playerId = std::string(text.substr(0, first));
    ref.meal = std::string(text.substr(first + 1, second - first - 1));
    const std::string_view index = text.substr(second + 1);
    // The player id later becomes part of a database path, so it has to be a valid key before
    // anyone builds one from it.
    if (!Core::ValidateKey(ref.playerId).Ok() || !IsMeal(ref.meal) || index.empty()) return bad();
    const auto [end, error] = std::from_chars(index.data(), index.data() + index.size(), ref.index);
    // from_chars stops at the first character that is no digit, so the end is compared as well:
    // "2x" and "2/3" are refused. A minus sign or a number too large for the index comes back as
    // an error.
    if (error != std::errc() || end != index.data() + index.size()) return bad();
    return R::Of(std::move(ref));
}

Core::Result<std::vector<Submission>> ListPending(std::string_view allQuestData) {
    using R = Core::Result<std::vector<Submission>>;
    // No records at all is an ordinary state and gives an empty list, not an error.
    if (allQuestData == "null" || allQuestData.empty()) return R::Of({});
    Core::Result<Json> all = Parse(allQuestData, "the players' quest records");
    if (!all.Ok()) return R::Fail(all.error);
    if (!all.value.is_object()) return R::Fail("the players' quest records are not an object");
    std::vector<Submission> pending;
    for (const auto& [playerId, record] : all.value.items()) {
        if (!record.is_object()) continue;
        for (const char* mealName : Meals) {
            const auto meal = record.find(mealName);
            if (meal == record.end() || !meal->is_object()) continue;
            const Json* submissions = List(*meal, "allSubmissions");
            if (!submissions) continue;
            for (size_t i = 0; i < submissions->size(); ++i) {
                const Json& entry = (*submissions)[i];
                if (!entry.is_object() || !Flag(entry, "pending")) continue;
                // `i` counts every entry of the array, the answered and malformed ones too,
                // because the reference must lead back to the same element: a single pending entry
                // after an answered one has index 1.
                pending.push_back(Describe(entry, *meal, SubmissionRef{playerId, mealName, i}));
            }
        }
    }
    // Ranks the meals by the day, 0 to 2; sorted as text, dinner would come before lunch.
    const auto mealOrder = [](const std::string& meal) {
        return std::find(std::begin(Meals), std::end(Meals), meal) - std::begin(Meals);
    };
    // Oldest first. The other three fields settle equal times, and as no two submissions share a
    // place, the same records are listed in the same order each time.
    std::stable_sort(pending.begin(), pending.end(), [&](const Submission& a, const Submission& b) {
        return std::tuple(a.time, a.ref.playerId, mealOrder(a.ref.meal), a.ref.index) <
               std::tuple(b.time, b.ref.playerId, mealOrder(b.ref.meal), b.ref.index);
    });
    return R::Of(std::move(pending));
}

Core::Result<PendingPage> ReadPendingPage(std::string_view pageJson) {
    using R = Core::Result<PendingPage>;
    Core::Result<Json> page = Parse(pageJson, "the page of waiting submissions");
    if (!page.Ok()) return R::Fail(page.error);
    const auto records = page.value.is_object() ? page.value.find("records") : page.value.end();
    const auto refs = page.value.is_object() ? page.value.find("pending") : page.value.end();
    if (records == page.value.end() || refs == page.value.end() || !refs->is_array()) {
        return R::Fail("the page of waiting submissions has no records and references");
    }
    // The page's records have the shape of the whole node, so ListPending does the reading, with
    // the same skipping and sorting.
    Core::Result<std::vector<Submission>> all = ListPending(records->dump());
    if (!all.Ok()) return R::Fail(all.error);
    // A player of the page may have later submissions waiting; they come with a later page.
    std::set<std::string> listed;
    for (const Json& ref : *refs) {
        if (ref.is_string()) listed.insert(ref.get<std::string>());
    }
    PendingPage result;
    for (Submission& s : all.value) {
        // Matched by the text of the place, which is how the page names its submissions. A
        // reference with no pending entry in the records is dropped silently, so the result may
        // hold fewer submissions than the page named.
        if (listed.contains(s.ref.Text())) result.submissions.push_back(std::move(s));
    }
    const auto next = page.value.find("next");
    // Without a string here the cursor stays empty, which ends the caller's loop over the pages.
    if (next != page.value.end() && next->is_string()) result.next = next->get<std::string>();
    return R::Of(std::move(result));
}

// Finds a submission whether or not it still waits, so callers that care must look at `pending`.
// An absent player, meal or entry gives the same "no submission" failure; only text that is not
// JSON is reported differently.
Core::Result<Submission> FindSubmission(std::string_view questRecord, const SubmissionRef& ref) {
    using R = Core::Result<Submission>;
    const auto missing = [&] { return R::Fail("no submission " + ref.Text() + "; see review pending"); };
    if (questRecord == "null" || questRecord.empty()) return missing();
    Core::Result<Json> record = Parse(questRecord, "the quest record");
    if (!record.Ok()) return R::Fail(record.error);
    if (!record.value.is_object()) return missing();
    const auto meal = record.value.find(ref.meal);
    if (meal == record.value.end() || !meal->is_object()) return missing();
    const Json* submissions = List(*meal, "allSubmissions");
    // The index comes from what the operator typed, so it is checked against the size before the
    // element is touched; an index equal to the size is already one too many.
    if (!submissions || ref.index >= submissions->size() || !(*submissions)[ref.index].is_object()) return missing();
    return R::Of(Describe((*submissions)[ref.index], *meal, ref));
}

Core::Result<Gift> ParseGift(std::string_view text) {
    using R = Core::Result<Gift>;
    const auto bad = [&] { return R::Fail(Quoted(text) + " is not a gift; give KIND:AMOUNT, as coin:5"); };
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return bad();
    Gift gift;
    gift.type = std::string(text.substr(0, colon));
    const std::string_view amount = text.substr(colon + 1);
    const auto [end, error] = std::from_chars(amount.data(), amount.data() + amount.size(), gift.amount);
    // Refuses "coin:" for its empty amount, "coin:5x" for the rest after the number,
    // "coin:3000000000" because it does not fit 32 bits, and "coin:-5" for its sign.
    if (amount.empty() || error != std::errc() || end != amount.data() + amount.size() || gift.amount < 0) return bad();
    for (const char c : gift.type) {
        // Checked before the kind is looked up, so that a typing mistake gets the hint about the
        // form and a well-formed kind that is not paid gets the list of paid ones.
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')) return bad();
    }
    // The player gets what the reviewer gives, so a kind the game cannot pay is refused here.
    if (!Common::IsPaidGiftKind(gift.type)) {
        return R::Fail(Quoted(text) + ": the game pays only " + Common::CoinGift + " and " + Common::EnergyGift +
                       " gifts, as coin:150");
    }
    if (gift.amount > Common::MaxGiftAmount) {
        return R::Fail(Quoted(text) + ": a reply gives at most " + std::to_string(Common::MaxGiftAmount) +
                       " of a kind");
    }
    return R::Of(std::move(gift));
}

// Never fails: constants that are missing, not JSON or of another shape give no gifts, and a
// malformed entry is left out while the others still count.
std::vector<Gift> MealGifts(std::string_view questConstants, const std::string& meal) {
    std::vector<Gift> gifts;
    const Json constants = Json::parse(questConstants, nullptr, false);
    if (!constants.is_object()) return gifts;
    const auto found = constants.find(meal);
    if (found == constants.end() || !found->is_object()) return gifts;
    const Json* list = List(*found, "gift");
    if (!list) return gifts;
    for (const Json& entry : *list) {
        if (!entry.is_object()) continue;
        const int64_t amount = Integer(entry, "amount");
        // Tested on the 64-bit value before it is narrowed: 3000000000 would not survive the cast,
        // so that entry is skipped.
        if (amount < INT32_MIN || amount > INT32_MAX) continue;
        gifts.push_back(Gift{Text(entry, "type"), static_cast<int32_t>(amount)});
    }
    return gifts;
}

namespace {

// Used by both PaidGifts and DescribeGifts, so what the operator is told and what the record gets
// come from the same calculation.
Common::Reward RewardOfGifts(const std::vector<Gift>& gifts) {
    std::vector<Common::RewardGift> converted;
    for (const Gift& gift : gifts) converted.push_back({gift.type, gift.amount});
    return Common::RewardOf(converted);
}

}  // namespace

// Always two entries, coins first and then energy. A total above 2147483647 is cut to that,
// because a gift's amount has 32 bits.
std::vector<Gift> PaidGifts(const std::vector<Gift>& gifts) {
    const Common::Reward reward = RewardOfGifts(gifts);
    const auto clamp = [](int64_t amount) { return static_cast<int32_t>(std::min<int64_t>(amount, INT32_MAX)); };
    return {Gift{Common::CoinGift, clamp(reward.coin)}, Gift{Common::EnergyGift, clamp(reward.energy)}};
}

std::string DescribeGifts(const std::vector<Gift>& gifts) { return Common::DescribeReward(RewardOfGifts(gifts)); }

// Works on a copy and returns the whole record as new text, so a refusal changes nothing. It keeps
// no state between calls and can be repeated on a newer record.
Core::Result<std::string> ApplyAnswer(std::string_view questRecord, const SubmissionRef& ref, const Answer& answer) {
    using R = Core::Result<std::string>;
    if (answer.text.empty()) return R::Fail("give the reply's text");
    Core::Result<Submission> found = FindSubmission(questRecord, ref);
    if (!found.Ok()) return R::Fail(found.error);
    // Guards against a second reply, and with it a second set of gifts, for one submission.
    if (!found.value.pending) return R::Fail("submission " + ref.Text() + " is answered already");
    // Parsed again without error handling: FindSubmission has just shown that the text is valid
    // and that the meal and the entry exist, so the lookups below find what they need.
    Json record = Json::parse(questRecord);
    // ordered_json keeps an object's members in a vector, so this reference holds only as long as
    // no key is added to `record` itself. The new keys below go into the meal.
    Json& meal = record[ref.meal];
    meal["allSubmissions"][ref.index]["pending"] = false;
    Json gifts = Json::array();
    for (const Gift& gift : answer.gifts) gifts.push_back(Json{{"type", gift.type}, {"amount", gift.amount}});
    // A missing list is created and a value of another type is replaced, since push_back on a
    // non-array would throw. Replies already waiting are kept, and the new one goes behind them.
    if (!meal.contains("unseenReplies") || !meal["unseenReplies"].is_array()) meal["unseenReplies"] = Json::array();
    meal["unseenReplies"].push_back(Json{{"time", static_cast<int32_t>(answer.time)},
                                         {"submissionId", found.value.submissionId},
                                         {"text", answer.text},
                                         {"gift", gifts},
                                         {"firebase_anchor", "test"}});
    // Whatever was not touched above is written back with its keys in their old order.
    return R::Of(record.dump());
}

// For "h/v0/b/pics/o/p1%5Fa.jpg?token=t9" the name decodes to "p1_a.jpg", the token is "t9" and
// the bucket "pics". The slash before the name is looked for while the text is still encoded, so
// an encoded slash stays part of the name.
std::optional<ObjectAddress> ParseObjectAddress(std::string_view address) {
    const size_t query = address.find("?token=");
    if (query == std::string_view::npos) return std::nullopt;
    const size_t slash = address.rfind('/', query);
    if (slash == std::string_view::npos) return std::nullopt;
    ObjectAddress object;
    const std::string_view encoded = address.substr(slash + 1, query - slash - 1);
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            object.name += encoded[i];
            continue;
        }
        // A percent sign needs two characters after it; "%4" at the end of the name makes the
        // whole address unusable.
        if (i + 2 >= encoded.size()) return std::nullopt;
        const int high = FromHex(encoded[i + 1]);
        const int low = FromHex(encoded[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        object.name += static_cast<char>(high * 16 + low);
        // Steps over the two digits; the loop's own step passes the percent sign.
        i += 2;
    }
    // 7 is the length of "?token=". Everything after it, to the end of the address, is the token.
    object.token = std::string(address.substr(query + 7));
    object.bucket = BucketOf(address.substr(0, slash));
    // The name is checked after decoding, because an encoded separator or dot would not show
    // before. An empty bucket is no reason to refuse: it means that the address names none.
    if (object.token.empty() || !Core::FileStore::CheckName(object.name).Ok()) return std::nullopt;
    return object;
}

}  // namespace Tool
