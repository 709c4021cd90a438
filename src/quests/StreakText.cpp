/*
 * Builds the streak line from the cached records and the clock. Update works out the current
 * streak, NextBonus picks the bonus to aim for, and the two Describe overloads turn the numbers
 * into text, the longer one extending the shorter.
 */
#include "quests/StreakText.h"

#include <algorithm>

#include "cloud/FirebaseController.h"
#include "engine/Clock.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "engine/Text.h"
#include "village/MealStreakRules.h"

namespace {

std::string Days(int32_t n) { return std::to_string(n) + (n == 1 ? " day" : " days"); }

}  // namespace

std::string StreakText::Describe(int32_t current, int32_t best) {
    return "Streak: " + Days(current) + " \u00b7 Best: " + Days(best);
}

std::string StreakText::Describe(int32_t current, int32_t best, const std::optional<StreakBonus>& next) {
    std::string text = Describe(current, best);
    if (!next || next->coin <= 0) return text;
    // With a streak of 3 and a bonus at 7 days this gives 4. NextBonus returns only bonuses beyond
    // the current streak, so the floor of 1 matters only for callers that pass another bonus.
    const int32_t more = std::max(1, next->days - current);
    return text + " \u00b7 " + std::to_string(more) + (more == 1 ? " more day" : " more days") + ": +" +
           std::to_string(next->coin) + " coins";
}

// Keeps the smallest day count that passes the filters, so the list may be in any order. With a
// streak of 3, bonuses at 14, 3 and 7 days and 7 already paid, the result is 14.
std::optional<StreakBonus> StreakText::NextBonus(const MealStreak& streak, int32_t current,
                                                 const Records::List<StreakBonus>& bonuses) {
    if (!bonuses) return std::nullopt;
    std::optional<StreakBonus> next;
    for (const StreakBonus& bonus : *bonuses) {
        if (bonus.days <= current || bonus.coin <= 0) continue;
        const auto& paid = streak.bonusesPaid;
        if (paid && std::find(paid->begin(), paid->end(), bonus.days) != paid->end()) continue;
        if (!next || bonus.days < next->days) next = bonus;
    }
    return next;
}

void StreakText::Update() {
    auto* text = GetNode()->GetComponent<Engine::Text>();
    if (!text) return;
    FirebaseController& controller = FirebaseController::instance();
    const std::shared_ptr<PlayerQuestData> quests = controller.playerQuestData();
    const std::shared_ptr<QuestConstants> constants = controller.questConstants();
    // Without a record a default streak stands in, so the line is still written.
    const MealStreak streak = quests && quests->streak ? *quests->streak : MealStreak{};
    const Engine::Clock& clock = GetRuntime().GetClock();
    const int64_t now = clock.UtcSeconds();
    // The offset is taken for this very moment, so the local day stays right when daylight saving
    // changes.
    const int32_t current = MealStreaks::Current(streak, now, clock.LocalOffsetAt(now));
    text->text =
        Describe(current, streak.best,
                 NextBonus(streak, current, constants ? constants->streakBonus : Records::List<StreakBonus>{}));
}
