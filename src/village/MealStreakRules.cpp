#include "village/MealStreakRules.h"

#include <algorithm>

namespace MealStreaks {
namespace {

constexpr int64_t SecondsPerDay = 86400;

// Calendar days from the last counted meal to `utcSeconds`: 0 or less is the same day, 1 the
// next. Whether today is a new day is the player's calendar where the player is now; whether
// a day was missed is reckoned in whichever zone gives fewer, so a flight breaks no run.
int64_t DaysSinceLastMeal(const MealStreak& streak, int64_t utcSeconds, int64_t offsetSeconds) {
    const int64_t last = LocalDay(streak.lastMealTime, streak.lastOffset);
    const int64_t here = LocalDay(utcSeconds, offsetSeconds) - last;
    if (here <= 1) return here;
    return std::max<int64_t>(1, std::min(here, LocalDay(utcSeconds, streak.lastOffset) - last));
}

}  // namespace

int64_t LocalDay(int64_t utcSeconds, int64_t offsetSeconds) {
    const int64_t local = utcSeconds + offsetSeconds;
    return local >= 0 ? local / SecondsPerDay : -((-local + SecondsPerDay - 1) / SecondsPerDay);
}

MealStreak AfterMeal(MealStreak streak, int64_t utcSeconds, int64_t offsetSeconds) {
    const bool first = streak.lastMealTime == 0 || streak.current <= 0;
    const int64_t days = first ? 2 : DaysSinceLastMeal(streak, utcSeconds, offsetSeconds);
    // Counted already today; the day stays the one first counted, so flying west gains none.
    if (days <= 0) return streak;
    streak.current = days == 1 ? streak.current + 1 : 1;
    streak.best = std::max(streak.best, streak.current);
    streak.lastMealTime = utcSeconds;
    streak.lastOffset = static_cast<int32_t>(offsetSeconds);
    return streak;
}

int32_t Current(const MealStreak& streak, int64_t utcSeconds, int64_t offsetSeconds) {
    if (streak.lastMealTime == 0 || streak.current <= 0) return 0;
    return DaysSinceLastMeal(streak, utcSeconds, offsetSeconds) <= 1 ? streak.current : 0;
}

std::vector<StreakBonus> TakeBonuses(MealStreak& streak, const Records::List<StreakBonus>& bonuses) {
    std::vector<StreakBonus> due;
    if (!bonuses) return due;
    for (const StreakBonus& bonus : *bonuses) {
        if (bonus.days <= 0 || streak.current < bonus.days) continue;
        if (!streak.bonusesPaid) streak.bonusesPaid.emplace();
        std::vector<int32_t>& paid = *streak.bonusesPaid;
        if (std::find(paid.begin(), paid.end(), bonus.days) != paid.end()) continue;
        paid.push_back(bonus.days);
        due.push_back(bonus);
    }
    std::sort(due.begin(), due.end(), [](const StreakBonus& a, const StreakBonus& b) { return a.days < b.days; });
    return due;
}

}  // namespace MealStreaks
