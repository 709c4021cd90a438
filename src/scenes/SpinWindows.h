#pragma once
// Everything of the spin subsystem on the game root's canvas, over the village window: the
// spin window, the energy windows and clock, the floating change indicators of the coin,
// energy and shield counters, and the charge watcher that turns a won charge into a raid.
namespace Engine {
class Node;
}
class GameRoot;
class MainCity;

namespace Scenes {

void BuildSpinWindows(Engine::Node& canvas, GameRoot& gameRoot, MainCity& mainCity);

}  // namespace Scenes
