#pragma once
// The spin window on the game root's canvas: a shade that leaves the village's counters in
// view, the title, the close control, a slowly turning glow, the wheel of the ten rewards
// with its lamps, pointer and spin button, the reveal and the prompt for a spin that found
// no energy. Binds the game root's spin window operations.
namespace Engine {
class Node;
}
class DrawWnd;
class GameRoot;

namespace Scenes {

inline constexpr const char* SpinOperation = "Spin";

DrawWnd& BuildWheelWindow(Engine::Node& canvas, GameRoot& gameRoot);

}  // namespace Scenes
