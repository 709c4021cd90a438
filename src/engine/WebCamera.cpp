#include "WebCamera.h"

#include <fmt/format.h>

namespace Engine {

std::vector<WebCamDevice> WebCamera::Devices() const { return {{VirtualDeviceName, false}}; }

void WebCamera::SetImageFile(std::optional<std::filesystem::path> file) {
    imageFile = std::move(file);
    filePicture.reset();
    fileError.clear();
    if (!imageFile) return;
    filePicture = LoadImageFile(*imageFile, &fileError);
}

bool WebCamera::Play(const std::string& deviceName) {
    if (!deviceName.empty() && deviceName != VirtualDeviceName) {
        lastError = fmt::format("no camera named \"{}\"; the only device is \"{}\"", deviceName, VirtualDeviceName);
        return false;
    }
    if (imageFile && !filePicture) {
        lastError = fmt::format("the camera picture cannot be used ({}); give a PNG or JPEG file", fileError);
        return false;
    }
    lastError.clear();
    playing = true;
    return true;
}

void WebCamera::Stop() { playing = false; }

int WebCamera::Width() const {
    if (!playing) return 0;
    return filePicture ? filePicture->width : GeneratedWidth;
}

int WebCamera::Height() const {
    if (!playing) return 0;
    return filePicture ? filePicture->height : GeneratedHeight;
}

Picture WebCamera::CurrentFrame(int frameNumber) const {
    if (!playing) return {};
    if (filePicture) return *filePicture;
    // A colour gradient under a checkerboard that slides right by 4 pixels a frame,
    // so that consecutive snapshots differ and are easy to tell apart.
    constexpr int Square = 40;
    Picture picture;
    picture.width = GeneratedWidth;
    picture.height = GeneratedHeight;
    picture.rgba.resize(static_cast<size_t>(GeneratedWidth) * GeneratedHeight * 4);
    int shift = static_cast<int>((static_cast<int64_t>(frameNumber) * 4) % (2 * Square));
    if (shift < 0) shift += 2 * Square;
    size_t i = 0;
    for (int y = 0; y < GeneratedHeight; ++y) {
        for (int x = 0; x < GeneratedWidth; ++x) {
            bool light = (((x + 2 * Square - shift) / Square) + (y / Square)) % 2 == 0;
            picture.rgba[i++] = static_cast<uint8_t>(x * 255 / (GeneratedWidth - 1));
            picture.rgba[i++] = static_cast<uint8_t>(y * 255 / (GeneratedHeight - 1));
            picture.rgba[i++] = light ? 224 : 64;
            picture.rgba[i++] = 255;
        }
    }
    return picture;
}

}  // namespace Engine
