/*
 * Reads pictures from Linux video devices through V4L2 with memory-mapped buffers.
 * FindVideoDevices probes the device nodes and makes a closed source for each usable one. Open
 * then agrees a format, maps and queues the buffers and starts the stream; Frame empties the queue
 * of finished buffers, converts them to RGBA and hands each back to the driver. Close undoes this
 * in reverse and also cleans up after an Open that failed halfway.
 */
#include "app/desktop/V4l2Camera.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/Log.h"

namespace Desktop {
namespace {

// A signal can interrupt ioctl before it has done its work, so that case is repeated. Other
// failures return -1 with errno left for the caller.
int Control(int fd, unsigned long request, void* argument) {
    int result;
    do { result = ioctl(fd, request, argument); } while (result == -1 && errno == EINTR);
    return result;
}

uint8_t Clip(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

std::string CardName(const v4l2_capability& capability) {
    const auto* card = reinterpret_cast<const char*>(capability.card);
    // The length is bounded by the field, so a name without a terminator is not read past its end.
    return std::string(card, strnlen(card, sizeof capability.card));
}

// One device node, open while `fd` is not negative. `buffers` holds mappings that belong to that
// descriptor, and `last` is the newest picture since it was opened.
class VideoDevice : public Engine::CameraSource {
public:
    VideoDevice(std::string path, std::string name) : path(std::move(path)), name(std::move(name)) {}
    ~VideoDevice() override { Close(); }

    Engine::WebCamDevice Describe() const override { return {name, false}; }

    bool Open(int width, int height, int framesPerSecond, std::string& error) override {
        Close();
        // Non-blocking mode is what lets Frame stop when no picture is waiting, instead of holding
        // up the caller until one arrives.
        fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return Fail(error, "cannot open " + path);
        if (!ChooseFormat(width, height, error) || !MapBuffers(error)) {
            Close();
            return false;
        }
        v4l2_streamparm rate{};
        rate.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The interval is a fraction of a second, so 30 frames become 1/30. A rate of zero or less
        // is raised to 1 to keep the denominator valid.
        rate.parm.capture.timeperframe = {1, static_cast<uint32_t>(std::max(1, framesPerSecond))};
        Control(fd, VIDIOC_S_PARM, &rate);  // a wish; cameras that cannot keep their own rate
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Control(fd, VIDIOC_STREAMON, &type) < 0) {
            // The message is made before Close, whose own system calls could change errno.
            Fail(error, "cannot start " + path);
            Close();
            return false;
        }
        streaming = true;
        return true;
    }

    void Close() override {
        // Makes closing twice harmless; Open and the destructor both rely on that.
        if (fd < 0) return;
        if (streaming) {
            v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            Control(fd, VIDIOC_STREAMOFF, &type);
            streaming = false;
        }
        // Streaming has stopped by now, so the driver no longer fills the memory being unmapped.
        for (Buffer& buffer : buffers) munmap(buffer.start, buffer.length);
        buffers.clear();
        close(fd);
        fd = -1;
        last = {};
    }

    Engine::Picture Frame(int) override {
        if (fd < 0) return {};
        // Take every frame that has arrived and keep the newest.
        while (true) {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            // Any failure ends the loop, not just an empty queue, and the last good picture is
            // returned.
            if (Control(fd, VIDIOC_DQBUF, &buffer) < 0) break;  // EAGAIN: nothing new
            if (buffer.index < buffers.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR)) {
                const auto* bytes = static_cast<const uint8_t*>(buffers[buffer.index].start);
                Engine::Picture picture = Convert(bytes, buffer.bytesused);
                // A damaged picture that does not decode leaves the previous one in place.
                if (picture.Valid()) last = std::move(picture);
            }
            // The buffer goes back after its bytes have been converted, since the driver may
            // overwrite it from here on. Rejected buffers go back too, or the driver would run out
            // of them.
            Control(fd, VIDIOC_QBUF, &buffer);
        }
        return last;
    }

private:
    struct Buffer {
        void* start = nullptr;
        size_t length = 0;
    };

    bool Fail(std::string& error, const std::string& what) {
        error = what + ": " + std::generic_category().message(errno);
        return false;
    }

    bool ChooseFormat(int width, int height, std::string& error) {
        // The uncompressed format is tried first and MJPEG is taken if the device refuses it.
        for (const uint32_t wanted : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG}) {
            v4l2_format asked{};
            asked.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            asked.fmt.pix.width = static_cast<uint32_t>(width);
            asked.fmt.pix.height = static_cast<uint32_t>(height);
            asked.fmt.pix.pixelformat = wanted;
            asked.fmt.pix.field = V4L2_FIELD_ANY;
            if (Control(fd, VIDIOC_S_FMT, &asked) < 0) continue;
            // A driver may accept the call but put in another format, so the answer is compared
            // with the request. Width and height may be changed as well, which is why the returned
            // values are kept for Convert.
            if (asked.fmt.pix.pixelformat != wanted) continue;
            format = asked.fmt.pix;
            return true;
        }
        error = path + " gives neither YUYV nor MJPEG pictures";
        return false;
    }

    bool MapBuffers(std::string& error) {
        v4l2_requestbuffers request{};
        request.count = 4;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        // The driver may grant a different number than asked and writes it back to `count`, which
        // the loop below uses.
        if (Control(fd, VIDIOC_REQBUFS, &request) < 0 || request.count == 0)
            return Fail(error, "no frame buffers from " + path);
        for (uint32_t i = 0; i < request.count; ++i) {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = i;
            if (Control(fd, VIDIOC_QUERYBUF, &buffer) < 0) return Fail(error, "cannot ask " + path + " for a buffer");
            void* start = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, buffer.m.offset);
            if (start == MAP_FAILED) return Fail(error, "cannot map a buffer of " + path);
            // Recorded before it is queued, so that Close unmaps it if queuing fails.
            buffers.push_back(Buffer{start, buffer.length});
            if (Control(fd, VIDIOC_QBUF, &buffer) < 0) return Fail(error, "cannot queue a buffer of " + path);
        }
        return true;
    }

    Engine::Picture Convert(const uint8_t* bytes, size_t size) const {
        if (format.pixelformat == V4L2_PIX_FMT_MJPEG) {
            std::optional<Engine::Picture> picture = Engine::DecodeImage(std::vector<uint8_t>(bytes, bytes + size));
            return picture ? std::move(*picture) : Engine::Picture{};
        }
        return YuyvToRgba(bytes, size, static_cast<int>(format.width), static_cast<int>(format.height),
                          static_cast<int>(format.bytesperline));
    }

    std::string path;
    std::string name;
    int fd = -1;
    bool streaming = false;
    v4l2_pix_format format{};
    std::vector<Buffer> buffers;
    Engine::Picture last;
};

}  // namespace

Engine::Picture YuyvToRgba(const uint8_t* bytes, size_t size, int width, int height, int bytesPerLine) {
    // Two neighbouring pixels share four bytes, so an odd width has no whole number of groups and
    // gives an empty picture.
    if (width <= 0 || height <= 0 || width % 2 != 0) return {};
    const size_t stride = static_cast<size_t>(std::max(bytesPerLine, width * 2));
    // The last row needs no padding: width 4, height 2 and 10 bytes per line need 10 + 8 = 18
    // bytes, not 20.
    if (size < stride * static_cast<size_t>(height - 1) + static_cast<size_t>(width) * 2) return {};
    Engine::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    uint8_t* out = picture.rgba.data();
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = bytes + stride * static_cast<size_t>(y);
        for (int x = 0; x < width; x += 2, in += 4) {
            const int d = in[1] - 128;
            const int e = in[3] - 128;
            // Both pixels of a group use the same colour differences `d` and `e` and differ in
            // brightness alone.
            for (const int luma : {in[0], in[2]}) {
                // Fixed-point arithmetic in 256ths, with 128 added for rounding. Without colour, a
                // luma of 16 gives 0 and 235 gives 65390 >> 8 = 255; values beyond that are
                // clipped.
                const int c = 298 * (luma - 16);
                *out++ = Clip((c + 409 * e + 128) >> 8);
                *out++ = Clip((c - 100 * d - 208 * e + 128) >> 8);
                *out++ = Clip((c + 516 * d + 128) >> 8);
                *out++ = 255;
            }
        }
    }
    return picture;
}

std::vector<std::unique_ptr<Engine::CameraSource>> FindVideoDevices(Engine::Log& log) {
    std::vector<std::unique_ptr<Engine::CameraSource>> found;
    for (int number = 0; number < 64; ++number) {
        const std::string path = "/dev/video" + std::to_string(number);
        std::error_code missing;
        // The error code overload reports trouble without throwing, so such a path is skipped like
        // a missing one.
        if (!std::filesystem::exists(path, missing)) continue;
        const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            log.Warning("the camera " + path + " cannot be opened (" + std::generic_category().message(errno) +
                        "); is the user in the video group?");
            continue;
        }
        v4l2_capability capability{};
        const bool asked = Control(fd, VIDIOC_QUERYCAP, &capability) == 0;
        // The probe's descriptor is not kept; the source opens the path again when Open is called.
        close(fd);
        if (!asked) continue;
        // `capabilities` describes the whole device, `device_caps` just this node, so the narrower
        // one is used when the driver fills it in.
        const uint32_t caps =
            (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
        // Metadata nodes of the same camera list themselves too; only picture streams count.
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) continue;
        // The path in the name tells two cameras of the same model apart.
        found.push_back(std::make_unique<VideoDevice>(path, CardName(capability) + " (" + path + ")"));
    }
    return found;
}

}  // namespace Desktop
