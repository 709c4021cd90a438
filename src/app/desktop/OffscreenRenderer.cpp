/*
 * Draws frames into a block of memory and hands them back as pixels or as a PNG file. Create
 * builds a surface, a software renderer on that surface and a scene on that renderer, in this
 * order because each needs the one before. Render draws the scene and copies the surface out row
 * by row; Save writes the result of Render to disk.
 */
#include "app/desktop/OffscreenRenderer.h"

#include <SDL.h>

#include <cstring>

#include "app/desktop/SceneRenderer.h"

namespace Desktop {

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Create(const FontFiles& fonts, std::string& error, int width,
                                                             int height) {
    // The early returns below destroy this half-built object, which is why the destructor tests
    // each pointer.
    std::unique_ptr<OffscreenRenderer> off(new OffscreenRenderer());
    // RGBA32 puts the bytes in memory as red, green, blue, alpha, the order Render copies into the
    // picture.
    off->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!off->surface) {
        error = std::string("cannot make an off-screen picture: ") + SDL_GetError();
        return nullptr;
    }
    off->renderer = SDL_CreateSoftwareRenderer(off->surface);
    if (!off->renderer) {
        error = std::string("cannot start SDL's software renderer: ") + SDL_GetError();
        return nullptr;
    }
    off->scene = SceneRenderer::Create(off->renderer, fonts, error);
    if (!off->scene) return nullptr;
    return off;
}

OffscreenRenderer::~OffscreenRenderer() {
    scene.reset();  // its textures belong to the renderer
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
}

Engine::Picture OffscreenRenderer::Render(const Engine::Runtime& runtime, const CanvasState& state) {
    scene->Draw(runtime, surface->w, surface->h, state);
    // SDL may hold drawing commands back until the present, so the pixels are read only after it.
    SDL_RenderPresent(renderer);
    Engine::Picture picture;
    picture.width = surface->w;
    picture.height = surface->h;
    picture.rgba.resize(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h) * 4);
    SDL_LockSurface(surface);
    const auto* pixels = static_cast<const uint8_t*>(surface->pixels);
    // A surface row may be padded: the picture's rows are width * 4 bytes (2160 for 540 pixels),
    // the surface's are `pitch` bytes apart.
    const size_t row = static_cast<size_t>(surface->w) * 4;
    for (int y = 0; y < surface->h; ++y)
        std::memcpy(picture.rgba.data() + row * static_cast<size_t>(y),
                    pixels + static_cast<size_t>(surface->pitch) * y, row);
    SDL_UnlockSurface(surface);
    // The frame is opaque: whatever alpha blending left in the surface is not part of it.
    for (size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;
    return picture;
}

std::string OffscreenRenderer::Save(const Engine::Runtime& runtime, const std::filesystem::path& file,
                                    const CanvasState& state) {
    const Engine::Picture picture = Render(runtime, state);
    if (file.has_parent_path()) {
        // With an error_code this call does not throw; the code is not looked at, so the write
        // below decides what Save returns.
        std::error_code made;
        std::filesystem::create_directories(file.parent_path(), made);
    }
    std::string error;
    if (!Engine::SavePng(picture, file, &error)) return "cannot write the screenshot " + file.string() + ": " + error;
    return "";
}

}  // namespace Desktop
