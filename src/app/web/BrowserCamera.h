#pragma once
// The phone's camera as a source of the engine's camera, through the page's script
// (page/camera.js). Opening it asks the browser for the rear camera; where the browser
// gives none (no secure page, the permission refused, no camera at all) the page offers a
// button that takes a picture with the phone's own camera app instead, and that picture is
// the feed until the view closes. Frames are read from the page when asked for, scaled so
// that their long side is at most MaxSide.
#include "engine/WebCamera.h"

namespace Web {

class BrowserCamera : public Engine::CameraSource {
public:
    static constexpr const char* DeviceName = "Phone Camera";
    static constexpr int MaxSide = 1280;

    Engine::WebCamDevice Describe() const override { return {DeviceName, false}; }
    // Always succeeds: the browser answers later, and until it does (or when it refuses)
    // there is no frame, or the picked picture.
    bool Open(int width, int height, int framesPerSecond, std::string& error) override;
    void Close() override;
    Engine::Picture Frame(int frameNumber) override;

private:
    bool open = false;
    int stillShown = -1;  // the page's number of the still in stillFrame
    Engine::Picture stillFrame;
};

// The size a frame of width × height is read at: whole, or scaled down to fit MaxSide.
struct FrameSize {
    int width = 0;
    int height = 0;
};
inline FrameSize FitLongSide(int width, int height, int maxSide) {
    if (width <= 0 || height <= 0 || maxSide <= 0) return {};
    const int longSide = width > height ? width : height;
    if (longSide <= maxSide) return {width, height};
    const auto scaled = [&](int side) {
        const long long rounded = (static_cast<long long>(side) * maxSide + longSide / 2) / longSide;
        return rounded < 1 ? 1 : static_cast<int>(rounded);
    };
    return {scaled(width), scaled(height)};
}

// Makes the page's camera the engine's camera, where the page has the script for it.
void InstallBrowserCamera(Engine::WebCamera& camera);

}  // namespace Web
