#pragma once
// Camera devices. On the desktop the one device is virtual: its frames are a generated
// picture, or the picture file given with --camera-image.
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
    std::vector<WebCamDevice> Devices() const;
    void SetImageFile(std::optional<std::filesystem::path> file);

    bool Play(const std::string& deviceName);
    void Stop();
    bool IsPlaying() const { return playing; }
    // The current frame; a generated test picture changes with frameNumber.
    Picture CurrentFrame(int frameNumber) const;
    int Width() const;
    int Height() const;

private:
    std::optional<std::filesystem::path> imageFile;
    std::optional<Picture> filePicture;
    bool playing = false;
};

}  // namespace Engine
