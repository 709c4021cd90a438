#include "app/desktop/DesktopWindow.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace Desktop {
namespace {

const char* const NoDisplay = "no display to open the game's window on";
const char* const TryHeadless = "; run with --headless (add --screenshot FILE for a picture)";

// A variable set to an empty string counts as not set.
bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::Open(std::string& error) {
    const bool driverAsked = Set("SDL_VIDEODRIVER");
    // Without X11 or Wayland only the console's own display can serve; probing the others
    // would only print their complaints.
    if (!driverAsked && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "KMSDRM");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string(NoDisplay) + " (" + SDL_GetError() + ")" + TryHeadless;
        return nullptr;
    }
    // SDL falls back to drawing nowhere; a window nobody sees is no window.
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!driverAsked && (driver == "offscreen" || driver == "dummy")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        error = std::string(NoDisplay) + " (DISPLAY and WAYLAND_DISPLAY are not set)" + TryHeadless;
        return nullptr;
    }
    std::unique_ptr<DesktopWindow> opened(new DesktopWindow());  // from here its destructor quits SDL
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    // A software renderer's picture goes to the window as it is; by default SDL would hand it
    // to an OpenGL renderer every frame, which without a GPU costs more than the drawing.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    opened->window = SDL_CreateWindow("Meal Village", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, DefaultWidth,
                                      DefaultHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!opened->window) {
        error = std::string("cannot open the game's window (") + SDL_GetError() + ")" + TryHeadless;
        return nullptr;
    }
    SDL_SetWindowMinimumSize(opened->window, DefaultWidth / 2, DefaultHeight / 2);
    opened->renderer = SDL_CreateRenderer(opened->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    opened->vsync = opened->renderer != nullptr;
    if (!opened->renderer) opened->renderer = SDL_CreateRenderer(opened->window, -1, SDL_RENDERER_SOFTWARE);
    if (!opened->renderer) {
        error = std::string("cannot draw in the game's window (") + SDL_GetError() + ")" + TryHeadless;
        return nullptr;
    }
    SDL_RendererInfo info{};
    opened->drawsIntoWindow =
        SDL_GetRendererInfo(opened->renderer, &info) == 0 && info.name && std::string_view(info.name) == "software";
    return opened;
}

DesktopWindow::~DesktopWindow() {
    // The renderer draws into the window, so it goes first, and SDL's subsystems go last.
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void DesktopWindow::OutputSize(int& width, int& height) const { SDL_GetRendererOutputSize(renderer, &width, &height); }

void DesktopWindow::WindowSize(int& width, int& height) const { SDL_GetWindowSize(window, &width, &height); }

void DesktopWindow::Present() { SDL_RenderPresent(renderer); }

void DesktopWindow::Present(const std::vector<Engine::Rect>& rects) {
    if (!drawsIntoWindow || rects.empty()) return Present();
    std::vector<SDL_Rect> changed;
    for (const Engine::Rect& r : rects) {
        const int x = static_cast<int>(std::floor(r.x)), y = static_cast<int>(std::floor(r.y));
        changed.push_back(
            {x, y, static_cast<int>(std::ceil(r.x + r.width)) - x, static_cast<int>(std::ceil(r.y + r.height)) - y});
    }
    SDL_RenderFlush(renderer);
    SDL_UpdateWindowSurfaceRects(window, changed.data(), static_cast<int>(changed.size()));
}

}  // namespace Desktop
