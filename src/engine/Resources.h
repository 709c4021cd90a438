#pragma once
// Packaged resources in the assets folder, addressed by path without extension
// ("ResCfgs/buildingConfig", "drawGift/1"); a leading "resources://" is accepted. Paths that
// are absolute or climb out of the folder are refused. Missing resources give nothing and a
// warning. Sprites are decoded once and shared.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Sprite.h"

namespace Engine {

class Log;

class Resources {
public:
    Resources(std::filesystem::path folder, Log& log);

    // Tries .xml, .json, then .txt.
    std::optional<std::string> LoadText(std::string_view path);
    // Tries .png, .jpg, then .jpeg.
    SpritePtr LoadSprite(std::string_view path);
    // Every picture under the folder and its subfolders, ordered by path.
    std::vector<SpritePtr> LoadAllSprites(std::string_view folder);

    const std::filesystem::path& Folder() const { return folder; }

private:
    // The relative path, or nothing (with an error line) when it is not a safe one.
    std::optional<std::filesystem::path> Checked(std::string_view path, const char* what);
    SpritePtr Decode(const std::filesystem::path& file, const std::string& key);

    std::filesystem::path folder;
    Log& log;
    std::map<std::string, SpritePtr> sprites;  // by relative file path
};

}  // namespace Engine
