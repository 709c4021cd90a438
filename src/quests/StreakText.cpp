/*
 * Each frame turns the cached quest record and the clock into one line on the node's own text
 * element. Without a record, or with no streak in it, a default MealStreak stands in, so the label
 * is still written.
 */
#include "quests/StreakText.h"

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

void StreakText::Update() {
    auto* text = GetNode()->GetComponent<Engine::Text>();
    if (!text) return;
    const std::shared_ptr<PlayerQuestData> quests = FirebaseController::instance().playerQuestData();
    const MealStreak streak = quests && quests->streak ? *quests->streak : MealStreak{};
    const Engine::Clock& clock = GetRuntime().GetClock();
    // Streak and local offset are both worked out for this one instant.
    const int64_t now = clock.UtcSeconds();
    text->text = Describe(MealStreaks::Current(streak, now, clock.LocalOffsetAt(now)), streak.best);
}
