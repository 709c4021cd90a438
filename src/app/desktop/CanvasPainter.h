#pragma once
// The canvas: every active node with a rect, in tree order (later on top). Images with their
// sprite, colour and fill; texts; input fields with their text (hidden for passwords) and a
// caret while focused; particle effects as bursts; and appearances set through an
// animator's "state" as a pop.
#include "app/desktop/Viewport.h"
#include "app/desktop/WheelPainter.h"

namespace Engine {
class Button;
class InputField;
class Node;
class Runtime;
}  // namespace Engine

namespace Desktop {

class AnimatorReveal;
class Painter;
class TextPainter;

struct CanvasState {
    const AnimatorReveal* reveal = nullptr;
    const Engine::InputField* focused = nullptr;  // gets the caret
    const Engine::Button* pressed = nullptr;      // drawn held down
    bool focusedAllSelected = false;              // the focused field's whole text is highlighted
};

// A canvas node's rect in output pixels, as drawn without an appearance under way.
Engine::Rect CanvasOutputRect(const Engine::Node& node, const Viewport& viewport);
// What drawing a node with that output rect may cover: a raised button's lift, a text's
// shadow, a wheel's stand and pointer.
Engine::Rect DrawnExtent(const Engine::Rect& out);

class CanvasPainter {
public:
    CanvasPainter(Painter& painter, TextPainter& text) : painter(painter), text(text), wheels(painter, text) {}
    // With `only`, nodes whose drawing cannot reach into it are left out.
    void Draw(const Engine::Runtime& runtime, const Viewport& viewport, const CanvasState& state,
              const Engine::Rect* only = nullptr);
    // Lets go of what wheels no longer drawn kept.
    void EndFrame() { wheels.EndFrame(); }

private:
    // Canvas point p shows at p * scale + offset; alpha multiplies every colour.
    struct Look {
        float scale = 1;
        Engine::Vec2 offset;
        float alpha = 1;
        Engine::Rect Apply(const Engine::Rect& r) const {
            return {r.x * scale + offset.x, r.y * scale + offset.y, r.width * scale, r.height * scale};
        }
    };
    void DrawNode(const Engine::Node& node, Look look);
    void DrawImage(const Engine::Node& node, const Engine::Rect& out, const Look& look);
    void DrawText(const Engine::Node& node, const Engine::Rect& out, const Look& look);
    void DrawField(const Engine::Node& node, const Engine::Rect& out, const Look& look);

    Painter& painter;
    TextPainter& text;
    WheelPainter wheels;
    const Engine::Runtime* runtime = nullptr;
    Viewport viewport;
    CanvasState state;
    const Engine::Rect* only = nullptr;
    double now = 0;
};

}  // namespace Desktop
