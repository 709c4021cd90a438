#pragma once
// The machine's cameras through Video4Linux: each capture device that streams becomes a
// source of the engine's camera. Frames are taken without waiting; YUYV and MJPEG devices
// are understood (nearly every webcam offers one of them).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ImageCodec.h"
#include "engine/WebCamera.h"

namespace Engine {
class Log;
}

namespace Desktop {

// The capture devices among /dev/video0 … /dev/video63, in number order; none on a machine
// without cameras. Devices that cannot be asked are left out with a log line.
std::vector<std::unique_ptr<Engine::CameraSource>> FindVideoDevices(Engine::Log& log);

// One YUYV (YUV 4:2:2, two pixels in four bytes) frame as RGBA; empty when the bytes are too
// few for the size.
Engine::Picture YuyvToRgba(const uint8_t* bytes, size_t size, int width, int height, int bytesPerLine);

}  // namespace Desktop
