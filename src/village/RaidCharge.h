#pragma once
// A raid spends one attack charge a hit: the game root starts no visit without one, and the
// raid's buttons dim while the player holds none.
namespace RaidCharge {

// The tip of a raid that cannot start, where there is no button to dim.
inline constexpr const char* NoChargeTip = "A raid needs an attack charge: win one on the wheel.";

// Whether the signed-in player holds a charge to raid with.
bool PlayerHasCharge();

}  // namespace RaidCharge
