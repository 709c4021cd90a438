#pragma once
// The shape of a village: one area of six building slots. Slot p is entry p of the area's
// `buildings`, row `posIndex` p of the configuration, child p of the scene's building root,
// entry p of the shop and building p of the damage and repair tables.
#include <cstdint>

namespace Village {
inline constexpr int32_t AreaIndex = 0;
inline constexpr int32_t SlotCount = 6;
}  // namespace Village
