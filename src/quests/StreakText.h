#pragma once
// The meal streak on the quest page: "Streak: 3 days · Best: 5 days · 4 more days: +1000
// coins", kept up to date every frame from the cached quest record, the streak bonuses of
// the quest constants and the clock (a day missed shows 0 at once). The last part names the
// next bonus not yet paid, and is left out when none is left.
#include <optional>
#include <string>

#include "engine/Behaviour.h"
#include "records/Records.h"

class StreakText : public Engine::Behaviour {
public:
    static std::string Describe(int32_t current, int32_t best);
    static std::string Describe(int32_t current, int32_t best, const std::optional<StreakBonus>& next);
    // The bonus with the fewest days beyond `current` that the streak was never paid.
    static std::optional<StreakBonus> NextBonus(const MealStreak& streak, int32_t current,
                                                const Records::List<StreakBonus>& bonuses);

protected:
    void Update() override;
};
