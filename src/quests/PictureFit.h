#pragma once
// Pictures shown on canvas nodes keep their shape: the node's rect is sized to the largest
// rectangle of the picture's aspect that fits the box it was laid out with.
#include "engine/Math.h"

namespace Engine {
class Node;
}

namespace Quests {

// The box is the rect size the scene gave the node; a picture without size changes nothing.
void FitPicture(Engine::Node& node, Engine::Vec2 box, int width, int height);

}  // namespace Quests
