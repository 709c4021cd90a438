#pragma once
// How a fortune wheel looks: a stand, a gold rim with lamps that light as the wheel's state
// says, the sectors in their colours with a radial sheen, each with its picture near the rim
// and its label nearer the hub (both turned with the wheel), a hub, and the pointer at the
// top, knocked aside as sectors pass it.
#include "engine/Math.h"

namespace Engine {
class FortuneWheel;
}

namespace Desktop {

class Painter;
class TextPainter;

// `out`: the face node's rect in output pixels; the wheel fills the largest circle in it.
void DrawWheel(Painter& painter, TextPainter& text, const Engine::FortuneWheel& wheel, const Engine::Rect& out,
               float alpha);

}  // namespace Desktop
