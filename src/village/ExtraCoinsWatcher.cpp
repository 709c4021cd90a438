/*
 * Watches one counter and animates its changes on a text label: the amount counts up, then grows
 * and fades out. Each frame Update compares GetCounter with refCount and restarts both timers when
 * they differ; fadeTimer counts down only once countUpTimer has finished. `readingOf` remembers
 * whose record was read, so that a switch of player or friend sets a new baseline and is not shown
 * as a gain or loss.
 */
#include "village/ExtraCoinsWatcher.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "cloud/FirebaseController.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Text.h"
#include "village/GameRoot.h"

namespace {

// Coins are a double: whole part, held to the int range (not a number reads 0).
int32_t WholeCoins(double coins) {
    // NaN would pass through clamp unchanged, and converting it to an integer is undefined.
    if (std::isnan(coins)) return 0;
    return static_cast<int32_t>(std::clamp<double>(std::trunc(coins), std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
}

// The game root once it has finished setting up; null before.
const GameRoot* ReadyGameRoot() {
    const GameRoot* root = GameRoot::instance();
    return root && root->hasInitialized ? root : nullptr;
}

int32_t Saturated(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t ExtraCoinsWatcher::GetCounter() const {
    if (countertype == Countertype::FriendCoins) {
        const GameRoot* root = GameRoot::instance();
        // With no friend to read, refCount itself is returned, so Update sees no change.
        return root && root->friendDt ? WholeCoins(root->friendDt->coin) : refCount;
    }
    const auto record = FirebaseController::instance().playerData();
    if (!record) return refCount;
    switch (countertype) {
        case Countertype::Coins:
            return WholeCoins(record->coin);
        // Above the cap reads as the cap: the energy bar pulls it down, which is no change to show.
        case Countertype::Energy: {
            const GameRoot* root = GameRoot::instance();
            return root ? std::min(record->energy, root->energyCap) : record->energy;
        }
        case Countertype::Shield:
            return record->shield;
        default:
            return refCount;
    }
}

void ExtraCoinsWatcher::Update() {
    const GameRoot* root = ReadyGameRoot();
    if (!root) {
        // Forgetting the owner makes the first reading after setup a fresh baseline.
        readingOf.reset();
        return;
    }
    auto* label = GetComponent<Engine::Text>();
    const int32_t v = GetCounter();
    // Stays empty when there is no record. A record without an id gives empty text, which still
    // counts as an owner.
    std::optional<std::string> whose;
    if (countertype == Countertype::FriendCoins) {
        if (root->friendDt) whose = root->viewFriendId.value_or("");
    } else if (const auto record = FirebaseController::instance().playerData()) {
        whose = record->playerId.value_or("");
    }
    if (whose && whose != readingOf) {
        readingOf = whose;
        refCount = v;
        fadeTimer.KillTime();
        countUpTimer.KillTime();
        if (label) label->color.a = 0;
        return;
    }
    if (v != refCount) {
        // Subtracted in 64 bits: going from -2000000000 to 2000000000 is a step of 4000000000,
        // held at 2147483647.
        addedTime = Saturated(static_cast<int64_t>(v) - refCount);
        // The baseline moves at once, so a second change during the animation replaces the first:
        // +100 and then +50 shows +50, not +150.
        refCount = v;
        fadeTimer.refresh();
        countUpTimer.refresh();
        if (label) label->color.a = 1;
    }
    if (countUpTimer.isFinished()) {
        fadeTimer.countDown();
        const float faded = fadeTimer.TimeElapsed() / fadeTimer.maxTime;
        if (!label) return;
        label->color.a = fadeTimer.timeLeft / fadeTimer.maxTime;
        label->fontSize = static_cast<int>(Engine::Lerp(50, 75, faded));
        return;
    }
    countUpTimer.countDown();
    if (!label) return;
    const float counted = countUpTimer.TimeElapsed() / countUpTimer.maxTime;
    // Widened first, because the absolute value of -2147483648 does not fit in 32 bits.
    const auto size = static_cast<float>(std::llabs(static_cast<int64_t>(addedTime)));
    // Counts from 1 to the full size: halfway through a gain of 101 the label reads +51.
    const auto shown = static_cast<int64_t>(Engine::Lerp(1, size, counted));
    label->text = (addedTime > 0 ? "+" : "-") + std::to_string(shown);
    label->fontSize = static_cast<int>(Engine::Lerp(40, 50, counted));
}
