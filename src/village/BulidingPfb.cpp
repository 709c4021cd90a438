/*
 * Switches every look off and then at most one on. With three looks, level 2 shows entry 1 and
 * level 5 shows entry 2.
 */
#include "village/BulidingPfb.h"

#include "engine/Node.h"

void BulidingPfb::RefreshByLevel(int32_t level, int32_t breakLvl) {
    buildLevel = level;
    breakLevel = breakLvl;
    for (Engine::Node* look : pfbArr)
        if (look) look->SetActive(false);
    const int64_t n = static_cast<int64_t>(pfbArr.size());
    // Widened first, so that subtracting 1 cannot overflow at the lowest level value.
    const int64_t index = static_cast<int64_t>(level) - 1;
    if (index >= n && n > 0) {
        if (Engine::Node* last = pfbArr.back()) last->SetActive(true);
        return;
    }
    if (index >= 0 && index < n)
        if (Engine::Node* look = pfbArr[static_cast<size_t>(index)]) look->SetActive(true);
}
