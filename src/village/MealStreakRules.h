#pragma once
// The meal streak's arithmetic: a run of the player's local calendar days with at least one
// meal sent, and the bonuses it reaches. A change of time zone between two meals never
// breaks a run by itself: a day is missed only when a whole calendar day went by without a
// meal both where the player was and where the player is now.
#include <cstdint>
#include <vector>

#include "records/Records.h"

namespace MealStreaks {

// Days since 1970-01-01 of the local calendar `offsetSeconds` from UTC.
int64_t LocalDay(int64_t utcSeconds, int64_t offsetSeconds);
// The streak once a meal is sent at `utcSeconds`, local time being `offsetSeconds` from UTC:
// the same on a day already counted, one longer the next day, 1 again after a missed day.
MealStreak AfterMeal(MealStreak streak, int64_t utcSeconds, int64_t offsetSeconds);
// The run as it stands at `utcSeconds`: 0 once a day has been missed.
int32_t Current(const MealStreak& streak, int64_t utcSeconds, int64_t offsetSeconds);
// The bonuses of `bonuses` the streak has reached and was never paid, fewest days first;
// they are marked paid in the streak.
std::vector<StreakBonus> TakeBonuses(MealStreak& streak, const Records::List<StreakBonus>& bonuses);

}  // namespace MealStreaks
