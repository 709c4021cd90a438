#pragma once
// Where the canvas (the runtime's screen, origin bottom left) lands in an output of another
// size (origin top left): scaled to fit whole, centred, the rest letterboxed.
#include <algorithm>

#include "engine/Math.h"

namespace Desktop {

struct Viewport {
    float canvasWidth = 1080;
    float canvasHeight = 1920;
    float scale = 1;
    float offsetX = 0;
    float offsetY = 0;

    static Viewport Fit(int canvasWidth, int canvasHeight, int outputWidth, int outputHeight) {
        Viewport v;
        v.canvasWidth = static_cast<float>(std::max(canvasWidth, 1));
        v.canvasHeight = static_cast<float>(std::max(canvasHeight, 1));
        v.scale = std::min(static_cast<float>(std::max(outputWidth, 1)) / v.canvasWidth,
                           static_cast<float>(std::max(outputHeight, 1)) / v.canvasHeight);
        v.offsetX = (static_cast<float>(outputWidth) - v.canvasWidth * v.scale) / 2;
        v.offsetY = (static_cast<float>(outputHeight) - v.canvasHeight * v.scale) / 2;
        return v;
    }

    Engine::Vec2 ToOutput(Engine::Vec2 canvas) const {
        return {offsetX + canvas.x * scale, offsetY + (canvasHeight - canvas.y) * scale};
    }
    Engine::Vec2 ToCanvas(Engine::Vec2 output) const {
        return {(output.x - offsetX) / scale, canvasHeight - (output.y - offsetY) / scale};
    }
    // A canvas rect as an output rect: x, y of its top-left corner.
    Engine::Rect ToOutput(const Engine::Rect& canvas) const {
        Engine::Vec2 topLeft = ToOutput(Engine::Vec2{canvas.x, canvas.y + canvas.height});
        return {topLeft.x, topLeft.y, canvas.width * scale, canvas.height * scale};
    }
    // The canvas's own area in the output.
    Engine::Rect CanvasArea() const { return {offsetX, offsetY, canvasWidth * scale, canvasHeight * scale}; }
};

}  // namespace Desktop
