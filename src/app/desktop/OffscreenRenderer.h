#pragma once
// Renders frames into memory with SDL's software renderer: screenshots and tests, with or
// without a display.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/desktop/CanvasPainter.h"
#include "app/desktop/FontLocator.h"
#include "engine/ImageCodec.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace Desktop {

class SceneRenderer;

class OffscreenRenderer {
public:
    static constexpr int DefaultWidth = 540;
    static constexpr int DefaultHeight = 960;

    // Fails, with `error` set, when the font is missing or SDL cannot make the surface.
    static std::unique_ptr<OffscreenRenderer> Create(const FontFiles& fonts, std::string& error,
                                                     int width = DefaultWidth, int height = DefaultHeight);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    Engine::Picture Render(const Engine::Runtime& runtime, const CanvasState& state = {});
    // Empty on success, else why the file was not written.
    std::string Save(const Engine::Runtime& runtime, const std::filesystem::path& file, const CanvasState& state = {});

private:
    OffscreenRenderer() = default;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<SceneRenderer> scene;
};

}  // namespace Desktop
