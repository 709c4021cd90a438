#pragma once
// The village's 3-D looks from the engine's Model primitives: each of the six buildings in
// five levels that visibly grow (more floors, a wider house and roof, chimneys, awnings and
// the wares of its trade, a golden touch at the top level), and a damaged look per level
// from 2 up.
#include <cstdint>
#include <vector>

#include "engine/Math.h"
#include "records/Village.h"

namespace Engine {
class Node;
}

namespace Scenes {

using Village::SlotCount;
inline constexpr int32_t LevelsPerSlot = 5;

// World place of slot i: two columns of three either side of the street, front to back;
// even slots on the left.
Engine::Vec3 SlotPosition(int32_t slot);
// The world point the repair and upgrade effects of building i play at: the middle of its front.
Engine::Vec3 FixPosition(int32_t slot);

// Adds the looks of levels 1 to LevelsPerSlot under the slot node, all hidden; entry i shows
// level i + 1.
std::vector<Engine::Node*> BuildSlotLooks(Engine::Node& slot, int32_t slotIndex);
// Adds the damaged looks of levels 2 to LevelsPerSlot under the group node, all hidden;
// child k belongs to level k + 2.
void BuildDamageLooks(Engine::Node& group, int32_t slotIndex);

}  // namespace Scenes
