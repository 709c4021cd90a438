#pragma once
// Camera devices. The devices are sources the app adds (a real camera on the desktop), and
// a still picture: the one given at start (--camera-image, listed after the real cameras)
// or one the player dropped onto the window (listed first, and shown at once by a playing
// feed). With neither there is no device. Frame thread only.
//
// Picture files are decoded once, when given. When one cannot be decoded nothing is logged
// here: the call returns false and LastError() says why (the caller decides what to show).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ImageCodec.h"

namespace Engine {

struct WebCamDevice {
    std::string name;
    bool isFrontFacing = false;
};

// One device the camera can open.
class CameraSource {
public:
    virtual ~CameraSource() = default;
    virtual WebCamDevice Describe() const = 0;
    // The size and rate are wishes; the device may give others. False with `error` set.
    virtual bool Open(int width, int height, int framesPerSecond, std::string& error) = 0;
    virtual void Close() = 0;
    // The newest frame; empty while none has arrived.
    virtual Picture Frame(int frameNumber) = 0;
};

// A still picture, as every frame.
class PictureSource : public CameraSource {
public:
    PictureSource(std::string name, Picture picture) : name(std::move(name)), picture(std::move(picture)) {}
    WebCamDevice Describe() const override { return {name, false}; }
    bool Open(int, int, int, std::string&) override { return true; }
    void Close() override {}
    Picture Frame(int) override { return picture; }

private:
    std::string name;
    Picture picture;
};

// A colour gradient under a checkerboard that slides 4 pixels a frame, so that consecutive
// snapshots differ; for tests and demonstrations.
class TestPatternSource : public CameraSource {
public:
    static constexpr const char* DeviceName = "Test Pattern";
    static constexpr int Width = 640;
    static constexpr int Height = 480;
    WebCamDevice Describe() const override { return {DeviceName, false}; }
    bool Open(int, int, int, std::string&) override { return true; }
    void Close() override {}
    Picture Frame(int frameNumber) override;
};

class WebCamera {
public:
    static constexpr const char* PictureDeviceName = "Meal Picture";

    WebCamera();
    ~WebCamera();
    WebCamera(const WebCamera&) = delete;
    WebCamera& operator=(const WebCamera&) = delete;

    // Listed in the order added, before the picture given at start.
    void AddSource(std::unique_ptr<CameraSource> source);
    // The picture given at start; nullopt takes it away. False when it cannot be decoded.
    bool SetImageFile(std::optional<std::filesystem::path> file);
    // A picture the player dropped: listed first from now on, and a playing feed switches to
    // it. False, changing nothing, when it cannot be decoded.
    bool UseDroppedPicture(const std::filesystem::path& file);

    std::vector<WebCamDevice> Devices() const;
    // deviceName: a name from Devices(), or empty for the first device. The size and rate
    // are passed on to the device as wishes.
    bool Play(const std::string& deviceName, int width = 640, int height = 480, int framesPerSecond = 30);
    void Stop();
    bool IsPlaying() const { return playing != nullptr; }
    const std::string& PlayingDevice() const { return playingName; }
    // The current frame; empty when stopped or while the device has given none yet.
    Picture CurrentFrame(int frameNumber);
    // Size of the last frame while playing; 0 when stopped or before the first frame.
    int Width() const;
    int Height() const;
    const std::string& LastError() const { return lastError; }

private:
    struct Entry {
        std::unique_ptr<CameraSource> source;
        std::string name;
    };
    std::vector<const Entry*> Listed() const;
    std::optional<Entry> MakePicture(const std::filesystem::path& file);

    std::vector<Entry> sources;
    std::optional<Entry> startPicture;
    std::optional<Entry> droppedPicture;
    CameraSource* playing = nullptr;
    std::string playingName;
    int lastWidth = 0;
    int lastHeight = 0;
    std::string lastError;
};

}  // namespace Engine
