#pragma once
// The camera view: while shown it plays the device's first camera into the node's own image
// and shows the shutter button; hidden, it stops the feed. Snapshots of the feed are saved as
// PNG files. Without any camera the feed stays closed, the shutter is shown all the same and
// the hint says how to get a picture in (connect a camera, or drop a picture on the window).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/WebCamera.h"

namespace Engine {
class Node;
}

class WebcamTest : public Engine::Behaviour {
public:
    static constexpr int RequestedWidth = 400;
    static constexpr int RequestedHeight = 300;
    static constexpr int RequestedFramesPerSecond = 12;
    static constexpr const char* NoCameraHint =
        "No camera found. Connect a camera, or drop a picture of your meal onto the window.";

    std::string deviceName;
    Engine::Node* button = nullptr;             // the shutter
    std::vector<Engine::WebCamDevice> devices;  // fetched again every frame
    bool checkpermision = false;
    int32_t _CaptureCounter = 0;
    // Shown while no feed is open; a text element on it gets the reason. Not under this node,
    // which is shrunk to nothing while stopped.
    Engine::Node* noCameraHint = nullptr;
    // How to give the view a picture without a camera; shown only while no feed plays.
    Engine::Node* dropHint = nullptr;

    void StartCamera();
    void StopCamera();
    // Writes the feed's current frame as PNG, replacing the file. False, writing nothing,
    // without an open feed or a frame.
    bool TakeSnapshot(const std::string& _SavePath);
    // The feed is open.
    bool HasFeed() const { return feedOpen; }

protected:
    void Awake() override;
    void OnEnable() override { StartCamera(); }
    void OnDisable() override { StopCamera(); }
    void Update() override;

private:
    bool OpenFeed();
    void ShowFrame();
    void ShowHint(const std::string& why);
    void ShowDropHint();

    bool started = false;
    bool feedOpen = false;
    std::string failedDevice;  // the device that last refused to open
    double nextFrameAt = 0;
    Engine::Vec2 box;
};
