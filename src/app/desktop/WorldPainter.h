#pragma once
// The world through the main camera: a sky, the Model primitives flat-shaded in perspective,
// sprite renderers as upright quads, lights as a tint and playing particle effects as bursts.
// Depth order is the painter's, by whole models: floors (flat planes) lowest first, then
// everything else farthest first.
#include "app/desktop/Viewport.h"

namespace Engine {
class Runtime;
}

namespace Desktop {

class Painter;

class WorldPainter {
public:
    // Draws the sky over the canvas area even when there is no main camera.
    void Draw(const Engine::Runtime& runtime, Painter& painter, const Viewport& viewport) const;
};

}  // namespace Desktop
