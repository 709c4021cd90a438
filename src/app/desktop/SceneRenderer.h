#pragma once
// Draws one frame of whatever node tree the runtime holds onto an SDL renderer: letterbox,
// sky and world, then the canvas on top.
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/CanvasPainter.h"
#include "app/desktop/FontLocator.h"

struct SDL_Renderer;

namespace Desktop {

class Painter;
class TextPainter;
class WorldPainter;

class SceneRenderer {
public:
    // Fails, with `error` set, when the font cannot be used. `quickTurns`: see Painter.
    static std::unique_ptr<SceneRenderer> Create(SDL_Renderer* renderer, const FontFiles& fonts, std::string& error,
                                                 bool quickTurns = false);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Output of `width` x `height` pixels; the caller presents it or reads it back.
    void Draw(const Engine::Runtime& runtime, int width, int height, const CanvasState& state);
    // Draws again only inside `rects` (output pixels) over what the output holds from before.
    void Redraw(const Engine::Runtime& runtime, int width, int height, const CanvasState& state,
                const std::vector<Engine::Rect>& rects);
    // Drawings the last Draw or Redraw left out because their pictures have not arrived yet.
    int AwaitedPictures() const { return awaitedPictures; }

private:
    SceneRenderer() = default;
    std::unique_ptr<Painter> painter;
    std::unique_ptr<TextPainter> text;
    std::unique_ptr<WorldPainter> world;
    std::unique_ptr<CanvasPainter> canvas;
    int awaitedPictures = 0;
};

}  // namespace Desktop
