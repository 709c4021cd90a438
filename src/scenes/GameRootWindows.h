#pragma once
// The game root's windows, built under the game root's own node so that they survive scene
// loads: the village window (four counters along the top, round openers along the bottom,
// the visit transition), the building shop with six entries named "0…" to "5…", the profile
// window and the tips container. Also puts the BuildingFX on the game root's node. Sets the
// GameRoot's window fields.
namespace Engine {
class Node;
}
class GameRoot;

namespace Scenes {

void BuildGameRootWindows(Engine::Node& gameRootNode, GameRoot& gameRoot);

}  // namespace Scenes
