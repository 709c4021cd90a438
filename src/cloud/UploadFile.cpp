/*
 * Reads a whole local file into memory for upload, checking its size first so that an oversized
 * one is refused before any of it is loaded.
 */
#include "cloud/UploadFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace Cloud {

std::optional<std::string> ReadUploadFile(const std::string& localFile, std::string& error) {
    const std::string prefix = "file://";
    const std::filesystem::path file = localFile.starts_with(prefix) ? localFile.substr(prefix.size()) : localFile;
    std::error_code sized;
    const auto size = std::filesystem::file_size(file, sized);
    if (sized) {
        error = "cannot read the file to upload: " + file.string();
        return std::nullopt;
    }
    if (size > maxUploadBytes) {
        error = "the file to upload is larger than 10 MiB";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Catches a file that could not be opened; an empty file passes and gives an empty string, not
    // nullopt.
    if (!in.good() && !in.eof()) {
        error = "cannot read the file to upload: " + file.string();
        return std::nullopt;
    }
    return bytes.str();
}

}  // namespace Cloud
