#pragma once
// Energy on the game root's canvas: the regrowth clock and the bar under the village's energy
// counter, the energy window opened by the village's "Energy" button, and the low-energy
// panel shown when a spin finds no energy.
namespace Engine {
class Node;
}
class GameRoot;
class MainCity;

namespace Scenes {

void BuildEnergyWindows(Engine::Node& canvas, GameRoot& gameRoot, MainCity& mainCity);

}  // namespace Scenes
