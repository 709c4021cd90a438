/*
 * Converts between PNG or JPEG bytes and RGBA pictures with stb, which works in memory only, so
 * the file access is done here with streams. LoadImageFile checks the size, reads the bytes and
 * hands them to DecodeImage, which looks at the header before it lets any pixels be allocated.
 * SavePng goes the other way through EncodePng. Buffers that stb allocates are copied into vectors
 * and then released with stb's own free.
 */
#include "ImageCodec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

#include <fmt/format.h>

// The only translation unit that holds the stb implementations; other formats stay out.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace Engine {

namespace {

// Beyond this the RGBA buffer alone would pass 1 GiB: not a picture this game shows.
constexpr int64_t MaxPixels = int64_t{16384} * 16384;

// Returns false so that a bool function can report and leave in one statement; the other callers
// ignore the result and return their own empty value.
bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

std::string InvalidPictureText(const Picture& picture) {
    return fmt::format(
        "cannot encode a {}x{} picture with {} bytes of pixels; expected width and height "
        "above 0 and width * height * 4 bytes",
        picture.width, picture.height, picture.rgba.size());
}

// stb hands over the JPEG in pieces, in order; context is the vector that EncodeJpeg passed in.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool Picture::Valid() const {
    // The product is taken in 64 bits because two ints can overflow: 65536 x 65536 would wrap to 0
    // in 32 bits. A 2x3 picture needs exactly 24 bytes.
    return width > 0 && height > 0 && int64_t{width} * height <= MaxPixels &&
           rgba.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

std::optional<Picture> DecodeImage(const std::vector<uint8_t>& bytes, std::string* error) {
    if (bytes.empty()) {
        Fail(error, "no image data to decode");
        return std::nullopt;
    }
    // stb takes the length as an int, so a larger size would be cut by the cast below.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        Fail(error, "image data too large to decode");
        return std::nullopt;
    }
    int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    // Reads only the header, so an oversized picture is refused before memory for its pixels is
    // requested. 16384x16384 still passes, 16385x16384 does not.
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) {
        Fail(error, fmt::format("not a PNG or JPEG picture ({})", stbi_failure_reason()));
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || int64_t{width} * height > MaxPixels) {
        Fail(error, fmt::format("picture of {}x{} pixels is too large to decode", width, height));
        return std::nullopt;
    }
    // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count
    // and must not be used to size the buffer.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4);
    if (!pixels) {
        Fail(error, fmt::format("damaged PNG or JPEG picture ({})", stbi_failure_reason()));
        return std::nullopt;
    }
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    stbi_image_free(pixels);
    return picture;
}

std::optional<Picture> LoadImageFile(const std::filesystem::path& path, std::string* error) {
    // The error_code overload turns a missing file into an error text instead of an exception.
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        Fail(error, fmt::format("cannot read the picture {}: {}", path.string(), ec.message()));
        return std::nullopt;
    }
    if (size > MaxImageFileBytes) {
        Fail(error, fmt::format("the picture {} is {} bytes, more than the {} bytes allowed", path.string(), size,
                                MaxImageFileBytes));
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::ifstream in(path, std::ios::binary);
    // A file that became shorter since its size was taken fails here. An empty one reads
    // successfully and is refused by DecodeImage.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        Fail(error, fmt::format("cannot read the picture {}", path.string()));
        return std::nullopt;
    }
    std::string decodeError;
    auto picture = DecodeImage(bytes, &decodeError);
    if (!picture) Fail(error, fmt::format("cannot decode the picture {}: {}", path.string(), decodeError));
    return picture;
}

std::vector<uint8_t> EncodePng(const Picture& picture, std::string* error) {
    if (!picture.Valid()) {
        Fail(error, InvalidPictureText(picture));
        return {};
    }
    int length = 0;
    // width * 4 is the row stride in bytes: rows lie packed, without padding.
    unsigned char* png =
        stbi_write_png_to_mem(picture.rgba.data(), picture.width * 4, picture.width, picture.height, 4, &length);
    if (!png) {
        Fail(error, "PNG encoding failed (out of memory)");
        return {};
    }
    std::vector<uint8_t> out(png, png + length);
    STBIW_FREE(png);
    return out;
}

std::vector<uint8_t> EncodeJpeg(const Picture& picture, int quality, std::string* error) {
    if (!picture.Valid()) {
        Fail(error, InvalidPictureText(picture));
        return {};
    }
    std::vector<uint8_t> out;
    if (!stbi_write_jpg_to_func(AppendBytes, &out, picture.width, picture.height, 4, picture.rgba.data(),
                                std::clamp(quality, 1, 100))) {
        Fail(error, "JPEG encoding failed");
        return {};
    }
    return out;
}

bool SavePng(const Picture& picture, const std::filesystem::path& path, std::string* error) {
    std::string encodeError;
    auto bytes = EncodePng(picture, &encodeError);
    // Encoding comes before the file is opened, because opening truncates it: a picture that
    // cannot be encoded leaves the old file as it was.
    if (bytes.empty()) return Fail(error, encodeError);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, since buffered bytes may only be written now and a full disk would
    // show up here.
    out.close();
    if (!out)
        return Fail(error, fmt::format("cannot write {}; check that its folder exists and is writable", path.string()));
    return true;
}

}  // namespace Engine
