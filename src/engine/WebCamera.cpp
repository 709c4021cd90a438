/*
 * Keeps the camera devices, has at most one of them playing, and passes its frames on. Listed sets
 * the order that Devices and Play both go by. The playing pointer refers to a source owned by one
 * of the entries, so Stop must come before that entry is replaced. SetImageFile, UseDroppedPicture
 * and Play report failure by returning false with the reason in lastError.
 */
#include "WebCamera.h"

#include <fmt/format.h>

namespace Engine {

Picture TestPatternSource::Frame(int frameNumber) {
    constexpr int Square = 40;
    Picture picture;
    picture.width = Width;
    picture.height = Height;
    picture.rgba.resize(static_cast<size_t>(Width) * Height * 4);
    // The pattern repeats every 80 pixels, or 20 frames: frame 25 gives 100 % 80 = 20. Widening
    // before the multiplication keeps large frame numbers from overflowing.
    int shift = static_cast<int>((static_cast<int64_t>(frameNumber) * 4) % (2 * Square));
    // The remainder keeps the sign of a negative frame number: frame -1 gives -4, which becomes
    // 76.
    if (shift < 0) shift += 2 * Square;
    size_t i = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            // Adding two squares keeps the dividend positive without changing the colour; a
            // negative one would round towards zero and widen a square.
            const bool light = (((x + 2 * Square - shift) / Square) + (y / Square)) % 2 == 0;
            picture.rgba[i++] = static_cast<uint8_t>(x * 255 / (Width - 1));
            picture.rgba[i++] = static_cast<uint8_t>(y * 255 / (Height - 1));
            picture.rgba[i++] = light ? 224 : 64;
            picture.rgba[i++] = 255;
        }
    }
    return picture;
}

WebCamera::WebCamera() = default;

WebCamera::~WebCamera() { Stop(); }

void WebCamera::AddSource(std::unique_ptr<CameraSource> source) {
    if (!source) return;
    // The name is read before the source is moved into its entry.
    std::string name = source->Describe().name;
    sources.push_back(Entry{std::move(source), std::move(name)});
}

std::optional<WebCamera::Entry> WebCamera::MakePicture(const std::filesystem::path& file) {
    std::string error;
    std::optional<Picture> picture = LoadImageFile(file, &error);
    if (!picture) {
        lastError = fmt::format("the picture {} cannot be used ({}); give a PNG or JPEG file", file.string(), error);
        return std::nullopt;
    }
    lastError.clear();
    return Entry{std::make_unique<PictureSource>(PictureDeviceName, std::move(*picture)), PictureDeviceName};
}

bool WebCamera::SetImageFile(std::optional<std::filesystem::path> file) {
    std::optional<Entry> made;
    if (file) {
        // Decoded before anything is stopped, so a bad file leaves the present picture and feed as
        // they were.
        made = MakePicture(*file);
        if (!made) return false;
    }
    const bool wasPlaying = startPicture && playing == startPicture->source.get();
    if (wasPlaying) Stop();
    startPicture = std::move(made);
    // With no device left, Play would only put an error in lastError, so the feed just stays
    // stopped.
    if (wasPlaying && !Devices().empty()) Play("");
    return true;
}

bool WebCamera::UseDroppedPicture(const std::filesystem::path& file) {
    std::optional<Entry> made = MakePicture(file);
    if (!made) return false;
    const bool wasPlaying = IsPlaying();
    // The old dropped picture may be the one playing, and the assignment below destroys it.
    Stop();
    droppedPicture = std::move(made);
    if (wasPlaying) Play(PictureDeviceName);
    return true;
}

std::vector<const WebCamera::Entry*> WebCamera::Listed() const {
    std::vector<const Entry*> listed;
    if (droppedPicture) listed.push_back(&*droppedPicture);
    for (const Entry& entry : sources) listed.push_back(&entry);
    // Both pictures have the same device name, so with both listed Play could not reach the later
    // one by name.
    if (startPicture && !droppedPicture) listed.push_back(&*startPicture);
    return listed;
}

std::vector<WebCamDevice> WebCamera::Devices() const {
    std::vector<WebCamDevice> devices;
    for (const Entry* entry : Listed()) devices.push_back(entry->source->Describe());
    return devices;
}

bool WebCamera::Play(const std::string& deviceName, int width, int height, int framesPerSecond) {
    const std::vector<const Entry*> listed = Listed();
    const Entry* chosen = nullptr;
    for (const Entry* entry : listed) {
        if (deviceName.empty() || entry->name == deviceName) {
            chosen = entry;
            break;
        }
    }
    if (!chosen) {
        lastError = listed.empty() ? std::string("there is no camera; connect one, or give a picture of the meal")
                                   : fmt::format("no camera named \"{}\"", deviceName);
        return false;
    }
    // A device already playing stays open, and a new size or rate is not passed on.
    if (playing == chosen->source.get()) return true;
    // The old device is closed before the new one opens, so a failed Open leaves nothing playing.
    Stop();
    std::string error;
    if (!chosen->source->Open(width, height, framesPerSecond, error)) {
        lastError = fmt::format("the camera \"{}\" cannot be opened: {}", chosen->name, error);
        return false;
    }
    lastError.clear();
    playing = chosen->source.get();
    playingName = chosen->name;
    return true;
}

void WebCamera::Stop() {
    if (playing) playing->Close();
    playing = nullptr;
    playingName.clear();
    lastWidth = lastHeight = 0;
}

int WebCamera::Width() const { return lastWidth; }

int WebCamera::Height() const { return lastHeight; }

Picture WebCamera::CurrentFrame(int frameNumber) {
    if (!playing) return {};
    Picture frame = playing->Frame(frameNumber);
    // An empty frame keeps the last known size.
    if (frame.Valid()) {
        lastWidth = frame.width;
        lastHeight = frame.height;
    }
    return frame;
}

}  // namespace Engine
