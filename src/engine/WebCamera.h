#pragma once
// Camera devices. On the desktop the one device is virtual: its frames are a generated
// picture, or the picture file given with --camera-image. Frame thread only.
//
// The picture file is decoded once, in SetImageFile. When it cannot be decoded, nothing is
// logged here: Play returns false and LastError() says why (the caller decides what to show).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ImageCodec.h"

namespace Engine {

struct WebCamDevice {
    std::string name;
    bool isFrontFacing = false;
};

class WebCamera {
public:
    static constexpr const char* VirtualDeviceName = "Virtual Camera";
    static constexpr int GeneratedWidth = 640;
    static constexpr int GeneratedHeight = 480;

    std::vector<WebCamDevice> Devices() const;
    // nullopt returns to the generated picture.
    void SetImageFile(std::optional<std::filesystem::path> file);

    // deviceName: a name from Devices(), or empty for the first device.
    bool Play(const std::string& deviceName);
    void Stop();
    bool IsPlaying() const { return playing; }
    // The current frame; a generated test picture changes with frameNumber. Empty when stopped.
    Picture CurrentFrame(int frameNumber) const;
    // Size of the frames while playing; 0 when stopped.
    int Width() const;
    int Height() const;
    const std::string& LastError() const { return lastError; }

private:
    std::optional<std::filesystem::path> imageFile;
    std::optional<Picture> filePicture;
    std::string fileError;
    std::string lastError;
    bool playing = false;
};

}  // namespace Engine
