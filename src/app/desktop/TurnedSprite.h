#pragma once
// Pictures drawn turned about their centre; the canvas draws a
// sprite this way when its node is rotated.
#include "engine/Math.h"

namespace Engine {
class Node;
struct Sprite;
}  // namespace Engine

namespace Desktop {

class Painter;

// The node's turn on screen in degrees clockwise (a positive Euler z turns it anticlockwise).
float ScreenTurn(const Engine::Node& node);
// `size` in output pixels centred on `centre`; the picture's top points `degrees` clockwise
// from straight up.
void DrawTurnedSprite(Painter& painter, const Engine::Sprite& sprite, Engine::Vec2 centre, Engine::Vec2 size,
                      float degrees, Engine::Color tint);

}  // namespace Desktop
