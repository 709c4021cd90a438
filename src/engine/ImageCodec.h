#pragma once
// PNG encode and PNG/JPEG decode of 8-bit RGBA pictures.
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
};

std::optional<Picture> DecodeImage(const std::vector<uint8_t>& bytes, std::string* error = nullptr);
std::optional<Picture> LoadImageFile(const std::filesystem::path& path, std::string* error = nullptr);
std::vector<uint8_t> EncodePng(const Picture& picture);
std::vector<uint8_t> EncodeJpeg(const Picture& picture, int quality = 90);
bool SavePng(const Picture& picture, const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace Engine
