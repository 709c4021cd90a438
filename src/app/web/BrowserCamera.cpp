#include "app/web/BrowserCamera.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>

namespace Web {
namespace {

// The page's camera (page/camera.js, as Module.camera); a page without it has no frames.
// clang-format off
EM_JS(void, MvCameraOpen, (int width, int height, int framesPerSecond), {
    if (Module.camera) Module.camera.open(width, height, framesPerSecond);
});
EM_JS(void, MvCameraClose, (), {
    if (Module.camera) Module.camera.close();
});
// The current frame's own size; 0 while there is none.
EM_JS(int, MvCameraFrameWidth, (), {
    const size = Module.camera ? Module.camera.frameSize() : null;
    return size ? size.width : 0;
});
EM_JS(int, MvCameraFrameHeight, (), {
    const size = Module.camera ? Module.camera.frameSize() : null;
    return size ? size.height : 0;
});
// The number of the still picture shown (the same number, the same picture); -1 for live frames.
EM_JS(int, MvCameraStill, (), {
    const size = Module.camera ? Module.camera.frameSize() : null;
    return size && size.still >= 0 ? size.still : -1;
});
// Draws the current frame at width × height into `pixels` (RGBA, top row first).
EM_JS(int, MvCameraRead, (uint8_t* pixels, int width, int height), {
    const data = Module.camera ? Module.camera.read(width, height) : null;
    if (!data || data.length !== width * height * 4) return 0;
    HEAPU8.set(data, pixels);
    return 1;
});
// clang-format on

}  // namespace

bool BrowserCamera::Open(int width, int height, int framesPerSecond, std::string&) {
    open = true;
    MvCameraOpen(width, height, framesPerSecond);
    return true;
}

void BrowserCamera::Close() {
    if (!open) return;
    open = false;
    stillShown = -1;
    stillFrame = {};
    MvCameraClose();
}

Engine::Picture BrowserCamera::Frame(int) {
    if (!open) return {};
    const FrameSize size = FitLongSide(MvCameraFrameWidth(), MvCameraFrameHeight(), MaxSide);
    if (size.width <= 0 || size.height <= 0) return {};
    // A still picture is read from the page once.
    const int still = MvCameraStill();
    if (still >= 0 && still == stillShown && stillFrame.width == size.width && stillFrame.height == size.height)
        return stillFrame;
    Engine::Picture frame;
    frame.width = size.width;
    frame.height = size.height;
    frame.rgba.resize(static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 4);
    if (!MvCameraRead(frame.rgba.data(), size.width, size.height)) return {};
    stillShown = still;
    stillFrame = still >= 0 ? frame : Engine::Picture{};
    return frame;
}

void InstallBrowserCamera(Engine::WebCamera& camera) { camera.AddSource(std::make_unique<BrowserCamera>()); }

}  // namespace Web
