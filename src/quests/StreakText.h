#pragma once
// The meal streak on the quest page: "Streak: 3 days · Best: 5 days", kept up to date every
// frame from the cached quest record and the clock (a day missed shows 0 at once).
#include <string>

#include "engine/Behaviour.h"
#include "records/Records.h"

class StreakText : public Engine::Behaviour {
public:
    static std::string Describe(int32_t current, int32_t best);

protected:
    void Update() override;
};
