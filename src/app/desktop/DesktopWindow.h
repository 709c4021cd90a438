#pragma once
// The game's window: portrait, resizable, drawn by an accelerated renderer with vsync when
// there is one and by the software renderer otherwise.
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"

struct SDL_Window;
struct SDL_Renderer;

namespace Desktop {

class DesktopWindow {
public:
    static constexpr int DefaultWidth = 540;
    static constexpr int DefaultHeight = 960;

    // Fails, with a one-line `error` that suggests --headless, when there is no display.
    static std::unique_ptr<DesktopWindow> Open(std::string& error);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    SDL_Renderer* Renderer() const { return renderer; }
    // Pixels to draw (more than the window's size on high-density screens).
    void OutputSize(int& width, int& height) const;
    // The window's size in the coordinates of mouse events.
    void WindowSize(int& width, int& height) const;
    bool HasVsync() const { return vsync; }
    void Present();
    // Shows only what changed inside `rects` (output pixels), where the renderer draws into
    // the window's own pixels; elsewhere the same as Present.
    void Present(const std::vector<Engine::Rect>& rects);

private:
    DesktopWindow() = default;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool vsync = false;
    bool drawsIntoWindow = false;  // SDL's software renderer, on the window's own surface
};

}  // namespace Desktop
