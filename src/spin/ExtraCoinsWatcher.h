#pragma once
// A floating change indicator on a text element. Whenever the watched value changes it
// counts up from 1 to the size of the change, signed ("+" above 0, "-" otherwise), over
// countUpTime while the font grows from 40 to 50, then grows on from 50 to 75 while fading
// out over fadeTime, and stays invisible until the next change. A change during either
// phase starts over. Idle until the game root is set up. The first reading after set-up, and
// the first of each player signed in or friend visited later, is taken silently: a balance
// arriving is no change.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/Behaviour.h"
#include "framework/Timer.h"

class ExtraCoinsWatcher : public Engine::Behaviour {
public:
    enum class Countertype : int32_t { Coins = 0, Energy = 1, Shield = 2, FriendCoins = 3 };

    Countertype countertype = Countertype::Coins;
    int32_t refCount = 0;  // the value last seen
    const float fadeTime = 1;
    const float countUpTime = 0.25f;
    Timer fadeTimer{fadeTime};
    Timer countUpTimer{countUpTime};
    int32_t addedTime = 0;  // size and sign of the last change

    // The watched value now: coins truncated to a whole number, energy (no more than the
    // cap), shields, or the visited friend's coins. Without a value to read (and for other
    // kinds): refCount.
    int32_t GetCounter() const;

protected:
    void Update() override;

private:
    // Whose value refCount holds: the player's id, or the visited friend's for FriendCoins.
    std::optional<std::string> readingOf;
};
