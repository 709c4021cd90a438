#pragma once
// PNG and JPEG encode, PNG/JPEG decode of 8-bit RGBA pictures. Safe on any thread.
// Failures give an empty result and, when asked, a text that says why.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Engine {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, rows top to bottom

    // Positive size and a pixel buffer of exactly that size.
    bool Valid() const;
};

// Files and downloads larger than this are refused before decoding.
inline constexpr size_t MaxImageFileBytes = 20 * 1024 * 1024;

std::optional<Picture> DecodeImage(const std::vector<uint8_t>& bytes, std::string* error = nullptr);
std::optional<Picture> LoadImageFile(const std::filesystem::path& path, std::string* error = nullptr);
// Empty when the picture is not Valid().
std::vector<uint8_t> EncodePng(const Picture& picture, std::string* error = nullptr);
// Alpha is dropped; quality is clamped to 1..100.
std::vector<uint8_t> EncodeJpeg(const Picture& picture, int quality = 90, std::string* error = nullptr);
// Replaces the file.
bool SavePng(const Picture& picture, const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace Engine
