#pragma once
// Command-line options of mealvillage.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace App {

struct GameOptions {
    bool headless = false;
    std::filesystem::path profile;   // empty: the default profile under the user's data folder
    std::filesystem::path settings;  // empty: config/settings.json of the source tree
    std::optional<uint64_t> seed;
    float frameSeconds = 1.0f / 60;
    std::optional<std::string> driveFile;  // "-" reads standard input
    std::optional<std::filesystem::path> cameraImage;
    std::optional<std::string> socialIdentity;  // an e-mail, or "cancel"
    std::optional<std::string> backend;         // the backend's address, or "local"
    std::optional<std::filesystem::path> screenshot;
    std::optional<int> frames;  // stop after this many frames
};

struct ParsedOptions {
    std::optional<GameOptions> options;  // none: exit with `exitCode` (help shown, or bad input)
    int exitCode = 0;
};

ParsedOptions ParseGameOptions(int argc, char** argv);

// $XDG_DATA_HOME/mealvillage/profile, or ~/.local/share/mealvillage/profile.
std::filesystem::path DefaultProfileFolder();

}  // namespace App
