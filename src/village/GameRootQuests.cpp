// The game root's meal-quest operations: the current quest, the meal records, pending
// counts, adding and filing submissions, replies and their reward.
#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "cloud/FirebaseController.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "village/GameRoot.h"
#include "village/MainCity.h"

namespace {

constexpr const char* SomethingWrong = "Something wrong here";
// Id given to a submission filed with SubmissionType::None. ClearPlaceholders finds such entries
// by this id alone, so a change here would miss placeholders already stored.
constexpr const char* Placeholder = "None";

Engine::Log& GameLog() { return Engine::Runtime::Current().GetLog(); }

// Hands out the optional itself rather than its content, so that MealOf can tell a missing meal
// from a present one and create it in place. Null for any other value; MealOf rules that out with
// ValidQuest before it dereferences the result.
std::optional<ChildQuest>* MealSlot(PlayerQuestData& quests, QuestType qt) {
    switch (qt) {
        case QuestType::Breakfast:
            return &quests.breakfast;
        case QuestType::Lunch:
            return &quests.lunch;
        case QuestType::Dinner:
            return &quests.dinner;
    }
    return nullptr;
}

bool ValidQuest(QuestType qt) {
    return qt == QuestType::Breakfast || qt == QuestType::Lunch || qt == QuestType::Dinner;
}

// Does not check the range: number 2 gives lunch (1), while 0 gives -1, which MealOf later rejects
// with a warning and a null meal.
QuestType QuestOfNumber(int32_t number) { return static_cast<QuestType>(number - 1); }

// The meal of the cached quest record, sharing the record's ownership; made when asked for
// and missing (a record read back without that meal).
std::shared_ptr<ChildQuest> MealOf(QuestType qt, bool make) {
    if (!ValidQuest(qt)) {
        GameLog().Warning(SomethingWrong);
        return nullptr;
    }
    const std::shared_ptr<PlayerQuestData> quests = FirebaseController::instance().playerQuestData();
    if (!quests) return nullptr;
    std::optional<ChildQuest>& meal = *MealSlot(*quests, qt);
    if (!meal) {
        if (!make) return nullptr;
        meal.emplace();
    }
    // The pointer aims at the meal but counts as an owner of the whole quest record. A caller may
    // therefore hold it across a replacement of the cached record, though changes made after that
    // reach only the old one.
    return std::shared_ptr<ChildQuest>(quests, &*meal);
}

bool HasReplies(const ChildQuest* meal) { return meal && meal->unseenReplies && !meal->unseenReplies->empty(); }

// Replies taken that a meal's history keeps, newest last.
constexpr size_t PastRepliesKept = 20;

// A gift without a type is passed on with an empty type, so the converted list keeps its length
// and order.
std::vector<Common::RewardGift> RewardGifts(const std::vector<Gifts>& gifts) {
    std::vector<Common::RewardGift> converted;
    for (const Gifts& gift : gifts) converted.push_back({gift.type.value_or(""), gift.amount});
    return converted;
}

// What a reply was worth, as its gift list.
std::vector<Gifts> WorthGifts(const Common::Reward& reward) {
    const auto gift = [](const char* type, int64_t amount) {
        Gifts paid;
        paid.type = type;
        // The total is 64 bits wide and the stored amount 32, so anything above 2147483647 is
        // stored as 2147483647.
        paid.amount = static_cast<int32_t>(std::min<int64_t>(amount, std::numeric_limits<int32_t>::max()));
        return paid;
    };
    return {gift(Common::CoinGift, reward.coin), gift(Common::EnergyGift, reward.energy)};
}

struct SimulatedReply {
    const char* submissionId;
    const char* text;
};
constexpr SimulatedReply SimulatedReplies[] = {
    {"Advice1", "1 cup of coffee"},
    {"Advice2", "good work, coffee is good for you"},
    {"Advice3", "good work, coffee is good for you"},
};

}  // namespace

QuestType GameRoot::GetCurrentQuest() const {
    // The number is checked here because callers go on to change the meal returned. A number
    // outside 1..3, such as 0 or 4, logs a warning and falls back to dinner.
    if (lastActiveQuest >= 1 && lastActiveQuest <= 3) return QuestOfNumber(lastActiveQuest);
    GameLog().Warning(SomethingWrong);
    return QuestType::Dinner;
}

std::shared_ptr<ChildQuest> GameRoot::GetQuestData(QuestType qt) const { return MealOf(qt, false); }

std::shared_ptr<ChildQuest> GameRoot::GetQuestData() const { return GetQuestData(GetCurrentQuest()); }

std::shared_ptr<const ChildQuestConstants> GameRoot::GetQuestConstant(QuestType qt) const {
    const std::shared_ptr<QuestConstants> constants = FirebaseController::instance().questConstants();
    if (!constants) return nullptr;
    // Any value other than dinner or lunch reads breakfast's constants; unlike MealOf, no check
    // rejects it.
    std::optional<ChildQuestConstants>& meal = qt == QuestType::Dinner  ? constants->dinner
                                               : qt == QuestType::Lunch ? constants->lunch
                                                                        : constants->breakfast;
    if (!meal) return nullptr;
    return std::shared_ptr<const ChildQuestConstants>(constants, &*meal);
}

int32_t GameRoot::GetSubmissions(int32_t id) const {
    // An id outside 1..3 ends up as a null meal in MealOf, which logs the warning, and so counts
    // 0.
    const std::shared_ptr<ChildQuest> meal = GetQuestData(QuestOfNumber(id));
    if (!meal || !meal->allSubmissions) return 0;
    int32_t pending = 0;
    for (const QuestSubmission& submission : *meal->allSubmissions)
        if (submission.pending) ++pending;
    return pending;
}

int32_t GameRoot::GetSubmissions() const { return GetSubmissions(lastActiveQuest); }

bool GameRoot::GetQuestGiftBool(int32_t id) const {
    // Checked before the lookup, so asking about a number without a meal gives a plain false and
    // no warning in the log.
    if (id < 1 || id > 3) return false;
    return HasReplies(GetQuestData(QuestOfNumber(id)).get());
}

void GameRoot::AddPendingQuestSubmission(int32_t num) { AddSubmissionTo(GetCurrentQuest(), num); }

// Files one entry under qt, shaped by submissionType. The checks come first, so a refused call
// leaves the record, uploadImageURL and the streak as they were.
void GameRoot::AddSubmissionTo(QuestType qt, int32_t num) {
    if (num < 1) {
        GameLog().Warning("GameRoot.AddPendingQuestSubmission: " + std::to_string(num) +
                          " submissions asked for; nothing is added (pass 1)");
        return;
    }
    // Made if missing, so the first submission of a meal that the record lacks has somewhere to
    // go.
    const std::shared_ptr<ChildQuest> meal = MealOf(qt, true);
    if (!meal) {
        GameLog().Warning(
            "GameRoot.AddPendingQuestSubmission: no quest record of a signed-in player is cached; "
            "the submission is not added");
        return;
    }
    if (!meal->allSubmissions) meal->allSubmissions.emplace();
    // Lists in the database hold no absent entries, so a count above 1 still adds the one.
    const int64_t seconds = Engine::Runtime::Current().GetClock().UtcSeconds();
    QuestSubmission submission;
    submission.pending = true;
    // The player's id followed by the UTC seconds: player "ab" at second 1700000000 gives
    // "ab1700000000".
    submission.submissionId = FirebaseController::instance().playerId().value_or("") + std::to_string(seconds);
    submission.time = static_cast<int32_t>(seconds);
    switch (submissionType) {
        case SubmissionType::Image:
            submission.imageUrl = uploadImageURL;
            // Update files a photo whenever this address is not empty, so an address left here
            // would be filed once more.
            uploadImageURL.clear();
            break;
        case SubmissionType::Text:
            submission.text = uploadText;
            break;
        case SubmissionType::None:
            // Overwrites the id built above. The entry carries neither photo nor text, yet it is
            // pending and GetSubmissions counts it until ClearPlaceholders runs.
            submission.submissionId = Placeholder;
            break;
    }
    meal->allSubmissions->push_back(std::move(submission));
    // A photo counts once it is filed, not while it uploads.
    if (submissionType != SubmissionType::None) CountMealForStreak();
    SaveQuests();
}

void GameRoot::Update() {
    // The address doubles as the signal: an upload's completion sets it, and the next frame finds
    // it filled and files the photo.
    if (uploadImageURL.empty()) return;
    // Filed under the meal the photo was taken for: the player may have switched meals while
    // it uploaded, and that meal's placeholder is the one the photo replaces.
    submissionType = SubmissionType::Image;
    AddSubmissionTo(imageQuest, 1);
    // AddSubmissionTo empties the address only when it files the photo. Without a cached quest
    // record it returns earlier, and an address left in place would bring the same warning every
    // frame.
    uploadImageURL.clear();
    // Runs after the photo is in the list, so a meal with one placeholder goes from 1 pending to 2
    // and back to 1, and does not pass through 0.
    ClearPlaceholders(imageQuest);
}

void GameRoot::RemoveNonSubmissions() { ClearPlaceholders(GetCurrentQuest()); }

// Placeholders stay in the list and merely stop being pending, so GetSubmissions no longer counts
// them. The save follows even when the meal or its list is missing.
void GameRoot::ClearPlaceholders(QuestType qt) {
    if (const std::shared_ptr<ChildQuest> meal = GetQuestData(qt); meal && meal->allSubmissions) {
        for (QuestSubmission& submission : *meal->allSubmissions)
            if (submission.submissionId == Placeholder) submission.pending = false;
    }
    SaveQuests();
}

void GameRoot::ResetSubmissions(int32_t i) {
    if (const std::shared_ptr<ChildQuest> meal = GetQuestData(QuestOfNumber(i)); meal && meal->allSubmissions) {
        for (QuestSubmission& submission : *meal->allSubmissions) submission.pending = false;
    }
    SaveQuests();
}

void GameRoot::ResetSubmissionReward(int32_t i) {
    // Leaves an empty list rather than none; HasReplies treats both alike. A missing meal is not
    // created for this.
    if (const std::shared_ptr<ChildQuest> meal = GetQuestData(QuestOfNumber(i))) meal->unseenReplies.emplace();
    SaveQuests();
}

std::vector<Common::RewardGift> GameRoot::MealGifts(QuestType qt) const {
    const std::shared_ptr<const ChildQuestConstants> constants = GetQuestConstant(qt);
    return constants && constants->gift ? RewardGifts(*constants->gift) : std::vector<Common::RewardGift>{};
}

Common::Reward GameRoot::MealWorth(QuestType qt) const { return Common::RewardOf(MealGifts(qt)); }

Common::Reward GameRoot::ReplyWorth(QuestType qt, const QuestUnseenReplies& reply) const {
    // Passing nullopt keeps a reply that has no gift list apart from one whose list is empty; the
    // meal's own gifts go along as the second argument.
    return Common::ReplyWorth(reply.gift ? std::optional(RewardGifts(*reply.gift)) : std::nullopt, MealGifts(qt));
}

// Works in a fixed order: the replies are priced and copied into the history, the counters are
// paid, and the waiting list is emptied last, by the call that also saves the quests.
Common::Reward GameRoot::TakeRewardAndResetReward() {
    const QuestType qt = GetCurrentQuest();
    const std::shared_ptr<ChildQuest> meal = GetQuestData(qt);
    // The reward belongs to the replies: a second press before the button hides pays nothing.
    if (!HasReplies(meal.get())) return {};
    Common::Reward total;
    if (!meal->pastReplies) meal->pastReplies.emplace();
    // Each reply is copied, because its gift list is rewritten below and the copy is then moved
    // into the history while the waiting list stays whole.
    for (QuestUnseenReplies reply : *meal->unseenReplies) {
        const Common::Reward worth = ReplyWorth(qt, reply);
        total += worth;
        // Stores the computed worth in place of the original gifts, so the history still shows the
        // same amounts if the quest constants change later.
        reply.gift = WorthGifts(worth);
        meal->pastReplies->push_back(std::move(reply));
    }
    std::vector<QuestUnseenReplies>& past = *meal->pastReplies;
    // The oldest go first: 19 kept and 3 new make 22, so the first 2 are erased.
    if (past.size() > PastRepliesKept) past.erase(past.begin(), past.end() - PastRepliesKept);
    constexpr int64_t most = std::numeric_limits<int32_t>::max();
    const std::shared_ptr<PlayerData> record = Record();
    // Read before paying, since the energy that arrived can only be told from the difference
    // afterwards.
    const int32_t energyBefore = record ? record->energy : 0;
    if (total.coin > 0) AddCoins(static_cast<double>(total.coin));
    // AddEnergy, not PayEnergy, so no cap tip appears here; the loss shows in lastRewardTaken
    // against lastRewardWorth.
    if (total.energy > 0) AddEnergy(static_cast<int32_t>(std::min(total.energy, most)));
    lastRewardWorth = total;
    // With a cap of 10, energy at 8 and a worth of 5 energy, 2 are noted as taken while
    // lastRewardWorth keeps 5. Without a player record both amounts are 0.
    lastRewardTaken = {record ? total.coin : 0,
                       record ? std::max<int64_t>(0, int64_t{record->energy} - energyBefore) : 0};
    ++rewardsTaken;
    // The enum counts from 0 and quest numbers from 1, hence the added one.
    ResetSubmissionReward(static_cast<int32_t>(qt) + 1);
    return total;
}

void GameRoot::AddQuestReward(const std::string& type, int32_t count) {
    if (type == Common::CoinGift) {
        AddCoins(static_cast<double>(count));
    } else if (type == Common::EnergyGift) {
        // PayEnergy shows a tip when the cap keeps part of the energy out.
        PayEnergy(count);
    }
}

void GameRoot::SetSubmissionsReward(int32_t i) {
    if (i >= 1 && i <= 3) {
        if (const std::shared_ptr<ChildQuest> meal = MealOf(QuestOfNumber(i), true)) {
            // The gift is left unset, so ReplyWorth sees a reply without a list of its own. The
            // new list replaces any replies still waiting.
            QuestUnseenReplies reply;
            reply.submissionId = SimulatedReplies[i - 1].submissionId;
            reply.text = SimulatedReplies[i - 1].text;
            meal->unseenReplies = std::vector<QuestUnseenReplies>{std::move(reply)};
        }
    }
    SaveQuests();
}

void GameRoot::SaveQuests() {
    // Without a village window only the refresh is skipped; the save still happens.
    if (mainCity) mainCity->RefreshPropsShow();
    SaveToFirebase();
}
