#pragma once
// Packaged resources in the assets folder, addressed by path without extension
// ("ResCfgs/buildingConfig", "drawGift/1"); a leading "resources://" is accepted. Paths that
// are absolute or climb out of the folder are refused. Missing resources give nothing and a
// warning. Sprites are decoded once and shared. A picture expected to arrive later (the
// browser's second download) is a sprite of its size without pixels until it is in.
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

    // `file` ("Raid/sword.png") is on its way: until PicturesArrived finds it, loading it
    // gives a sprite of this size whose picture is null, which gets its pixels then.
    void ExpectPicture(const std::string& file, int width, int height);
    // Decodes the expected pictures whose files are there now.
    void PicturesArrived();

private:
    // The relative path, or nothing (with an error line) when it is not a safe one.
    std::optional<std::filesystem::path> Checked(std::string_view path, const char* what);
    SpritePtr Decode(const std::filesystem::path& file, const std::string& key);
    // The sprite of an expected picture, made at the first ask; null when it is not expected.
    SpritePtr Awaited(const std::string& key);

    std::filesystem::path folder;
    Log& log;
    std::map<std::string, SpritePtr> sprites;  // by relative file path
    struct Expected {
        int width = 0;
        int height = 0;
        std::shared_ptr<Sprite> sprite;  // made once asked for; filled in on arrival
    };
    std::map<std::string, Expected> expected;  // by relative file path
};

}  // namespace Engine
