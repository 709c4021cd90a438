#pragma once
// What a frame's picture is made of, compared with the frame drawn last: the output size,
// the canvas state and every active node the painters would draw, with the looks they read
// (transform, rect, the components' fields, and time-driven looks such as appearances,
// bursts, the caret's blink and the wheel). Equal looks draw the same picture, so a window
// draws nothing while nothing changed, and only the changed places while just some world
// objects and canvas nodes changed: a car driving by costs the few pixels it covers. World
// objects out of the camera's view leave no trace.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/desktop/CanvasPainter.h"

namespace Engine {
class Runtime;
}

namespace Desktop {

struct Damage {
    bool any = false;                 // something to draw
    bool whole = false;               // the whole picture, else only `rects`
    std::vector<Engine::Rect> rects;  // output pixels, apart from one another
};

class FrameChanges {
public:
    // Where the picture the runtime shows now differs from the one compared last, which it
    // becomes. The first comparison, and the first after Forget, is the whole picture.
    Damage Compare(const Engine::Runtime& runtime, int outputWidth, int outputHeight, const CanvasState& state);
    // The window lost its picture (shown again, uncovered, resized).
    void Forget();

    struct Piece {
        uint64_t looks = 0;
        Engine::Rect extent;  // output pixels it may cover
        bool shown = true;    // false: a world object out of view, remembered as such
    };

private:
    std::optional<uint64_t> whole;  // what reaches across the whole picture
    std::unordered_map<uint64_t, Piece> pieces;
};

}  // namespace Desktop
