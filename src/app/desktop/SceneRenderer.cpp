/*
 * Builds the painters for one SDL output and runs them in order for each frame. A full Draw clears
 * the letterbox, draws world and then canvas inside the fitted area, and ends the frame in the
 * painters that cache; Redraw repaints rectangles over an earlier Draw and ends no frame.
 */
#include "app/desktop/SceneRenderer.h"

#include "app/desktop/Painter.h"
#include "app/desktop/TextPainter.h"
#include "app/desktop/WorldPainter.h"
#include "engine/Runtime.h"

namespace Desktop {
namespace {

constexpr Engine::Color LetterboxColor{0.13f, 0.17f, 0.22f, 1};

}  // namespace

std::unique_ptr<SceneRenderer> SceneRenderer::Create(SDL_Renderer* renderer, const FontFiles& fonts, std::string& error,
                                                     bool quickTurns) {
    std::unique_ptr<SceneRenderer> scene(new SceneRenderer());
    // The text painter comes first because a failure here is the one that returns null.
    scene->text = TextPainter::Create(renderer, fonts, error);
    if (!scene->text) return nullptr;
    scene->painter = std::make_unique<Painter>(renderer, quickTurns);
    scene->world = std::make_unique<WorldPainter>();
    // The canvas painter is handed the other two by reference, so they must exist before it and
    // outlive it.
    scene->canvas = std::make_unique<CanvasPainter>(*scene->painter, *scene->text);
    return scene;
}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::Draw(const Engine::Runtime& runtime, int width, int height, const CanvasState& state) {
    const Viewport viewport = Viewport::Fit(runtime.ScreenWidth(), runtime.ScreenHeight(), width, height);
    // The clip is lifted so that the clear also colours the bars outside the canvas area.
    painter->SetClip(nullptr);
    painter->Clear(LetterboxColor);
    const Engine::Rect area = viewport.CanvasArea();
    painter->SetClip(&area);
    world->Draw(runtime, *painter, viewport);
    canvas->Draw(runtime, viewport, state);
    painter->SetClip(nullptr);
    awaitedPictures = painter->TakeAwaitedPictures();
    painter->EndFrame();
    text->EndFrame();
    canvas->EndFrame();
}

void SceneRenderer::Redraw(const Engine::Runtime& runtime, int width, int height, const CanvasState& state,
                           const std::vector<Engine::Rect>& rects) {
    const Viewport viewport = Viewport::Fit(runtime.ScreenWidth(), runtime.ScreenHeight(), width, height);
    const Engine::Rect area = viewport.CanvasArea();
    world->Draw(runtime, *painter, viewport, rects);
    for (const Engine::Rect& rect : rects) {
        painter->SetBound(&rect);
        painter->SetClip(&area);
        canvas->Draw(runtime, viewport, state, &rect);
    }
    // Without this reset the next Draw would stay bound to the last rectangle.
    painter->SetBound(nullptr);
    awaitedPictures = painter->TakeAwaitedPictures();
    // Lines, pictures and discs left out here are still on screen: nothing is let go.
}

}  // namespace Desktop
