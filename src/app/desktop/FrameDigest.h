#pragma once
// A fingerprint of everything a frame's picture is made of: the output size, the canvas
// state, and every active node the painters would draw, with the looks they read from it
// (transform, rect, the components' fields, time-driven looks such as appearances, bursts,
// the caret's blink and the wheel). Frames with equal digests draw the same picture, so a
// window redraws only when its digest changes. World objects out of the camera's view leave
// no trace, so traffic driving off screen costs nothing.
#include <cstdint>

#include "app/desktop/CanvasPainter.h"

namespace Engine {
class Runtime;
}

namespace Desktop {

uint64_t FrameDigest(const Engine::Runtime& runtime, int outputWidth, int outputHeight, const CanvasState& state);

}  // namespace Desktop
