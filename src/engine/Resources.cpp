/*
 * Turns asset paths into text or shared sprites. Paths from callers pass Checked before they reach
 * the disk; pictures then go through Decode, which caches by key, or through Awaited when the file
 * is announced but not there yet. PicturesArrived moves announced entries from one map to the
 * other and fills the sprite already handed out, so its holders see the pixels without loading
 * again. Both maps use the relative path with its extension and forward slashes as key, and
 * lookups depend on that spelling.
 */
#include "Resources.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "Log.h"

namespace Engine {

namespace {

constexpr const char* TextExtensions[] = {".xml", ".json", ".txt"};
constexpr const char* PictureExtensions[] = {".png", ".jpg", ".jpeg"};

// The extension is compared in lower case, so "A.PNG" counts as a picture. The unsigned char
// parameter matters because tolower is undefined for negative values.
bool IsPicture(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(std::begin(PictureExtensions), std::end(PictureExtensions),
                       [&](const char* e) { return ext == e; });
}

}  // namespace

SpritePtr Sprite::FromPicture(std::string name, Picture picture) {
    if (!picture.Valid()) return nullptr;
    auto sprite = std::make_shared<Sprite>();
    sprite->name = std::move(name);
    // The size is copied before the picture is moved into shared storage.
    sprite->width = picture.width;
    sprite->height = picture.height;
    sprite->picture = std::make_shared<const Picture>(std::move(picture));
    return sprite;
}

Resources::Resources(std::filesystem::path folder, Log& log) : folder(std::move(folder)), log(log) {}

std::optional<std::filesystem::path> Resources::Checked(std::string_view path, const char* what) {
    constexpr std::string_view scheme = "resources://";
    if (path.starts_with(scheme)) path.remove_prefix(scheme.size());
    std::filesystem::path relative(path);
    bool safe = !path.empty() && !relative.is_absolute() && !relative.has_root_name();
    // Compared part by part: "a/../b" is refused even though it stays inside, while "a..b" is an
    // ordinary name.
    for (const auto& part : relative)
        if (part == "..") safe = false;
    if (!safe) {
        log.Error(std::string(what) + " refused the resource path \"" + std::string(path) +
                  "\": use a path inside the assets folder, without \"..\".");
        return std::nullopt;
    }
    return relative;
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    auto relative = Checked(path, "LoadText");
    if (!relative) return std::nullopt;
    for (const char* ext : TextExtensions) {
        auto file = folder / relative->string();
        // Appended, not replaced, so a dot in the name survives: "a.b" becomes "a.b.xml".
        file += ext;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // A file that exists but cannot be read ends the search; the next extension is not tried.
        // An empty file marks only the output stream as failed, so it comes back as empty text.
        if (!in.good() && !in.eof()) {
            log.Error("Cannot read the resource " + file.string() + "; check its permissions.");
            return std::nullopt;
        }
        return text.str();
    }
    log.Warning("Text resource \"" + std::string(path) + "\" not found in " + folder.string() +
                "; add it as .xml, .json or .txt.");
    return std::nullopt;
}

// Only successful decodes are cached here, so a picture that failed is tried again at the next
// request.
SpritePtr Resources::Decode(const std::filesystem::path& file, const std::string& key) {
    if (auto cached = sprites.find(key); cached != sprites.end()) return cached->second;
    std::string error;
    auto picture = LoadImageFile(file, &error);
    if (!picture) {
        log.Error("Cannot decode the picture " + file.string() + ": " + error + "; replace the file.");
        return nullptr;
    }
    auto sprite = Sprite::FromPicture(file.stem().string(), std::move(*picture));
    sprites[key] = sprite;
    return sprite;
}

void Resources::ExpectPicture(const std::string& file, int width, int height) {
    if (width <= 0 || height <= 0 || !Checked(file, "ExpectPicture")) return;
    expected[std::filesystem::path(file).generic_string()] = Expected{width, height, nullptr};
}

// The sprite is kept in the entry, so every caller gets the same object and PicturesArrived can
// find it.
SpritePtr Resources::Awaited(const std::string& key) {
    auto found = expected.find(key);
    if (found == expected.end()) return nullptr;
    if (!found->second.sprite) {
        auto sprite = std::make_shared<Sprite>();
        sprite->name = std::filesystem::path(key).stem().string();
        sprite->width = found->second.width;
        sprite->height = found->second.height;
        found->second.sprite = sprite;
    }
    return found->second.sprite;
}

void Resources::PicturesArrived() {
    for (auto it = expected.begin(); it != expected.end();) {
        const auto file = folder / it->first;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) {
            ++it;
            continue;
        }
        // An entry nobody asked for has no sprite to fill; it is just dropped, and a later load
        // decodes the file as usual.
        if (auto& sprite = it->second.sprite) {
            std::string error;
            if (auto picture = LoadImageFile(file, &error)) {
                sprite->width = picture->width;
                sprite->height = picture->height;
                sprite->picture = std::make_shared<const Picture>(std::move(*picture));
            } else {
                log.Error("Cannot decode the picture " + file.string() + ": " + error + "; replace the file.");
            }
            // Also reached when decoding failed: the sprite is then cached with its announced size
            // and no pixels, and later loads return it without another try.
            sprites[it->first] = sprite;
        }
        it = expected.erase(it);
    }
}

SpritePtr Resources::LoadSprite(std::string_view path) {
    auto relative = Checked(path, "LoadSprite");
    if (!relative) return nullptr;
    for (const char* ext : PictureExtensions) {
        auto file = folder / relative->string();
        file += ext;
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) return Decode(file, relative->generic_string() + ext);
        // Checked within each extension, so an announced .png wins over a .jpg that is already on
        // disk.
        if (auto awaited = Awaited(relative->generic_string() + ext)) return awaited;
    }
    log.Warning("Sprite \"" + std::string(path) + "\" not found in " + folder.string() + "; add it as .png or .jpg.");
    return nullptr;
}

std::vector<SpritePtr> Resources::LoadAllSprites(std::string_view folderPath) {
    std::vector<SpritePtr> found;
    auto relative = Checked(folderPath, "LoadAllSprites");
    if (!relative) return found;
    auto dir = folder / *relative;
    // The closing slash keeps "Raid" from matching "Raid2/sword.png".
    const std::string prefix = relative->generic_string() + "/";
    std::vector<std::filesystem::path> files;
    // Announced pictures are listed first, so a folder whose files are all still to come is not
    // reported as missing.
    for (const auto& [key, awaited] : expected)
        if (key.starts_with(prefix)) files.push_back(folder / key);
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec) && files.empty()) {
        log.Warning("Sprite folder \"" + std::string(folderPath) + "\" not found in " + folder.string() + ".");
        return found;
    }
    // If the folder does not exist, ec is set and the loop is skipped. Files that are also
    // announced were added above and are left out here, so none is listed twice.
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && IsPicture(it->path()) &&
            !expected.contains(it->path().lexically_relative(folder).generic_string()))
            files.push_back(it->path());
    // Directory order is unspecified, so the paths are sorted as text: "10.png" comes before
    // "2.png".
    std::sort(files.begin(), files.end(), [&](const auto& a, const auto& b) {
        return a.lexically_relative(dir).generic_string() < b.lexically_relative(dir).generic_string();
    });
    for (const auto& file : files) {
        const std::string key = file.lexically_relative(folder).generic_string();
        std::error_code missing;
        // An announced file that is already on disk is decoded directly; only an absent one gets
        // the sprite without pixels.
        const bool awaited = expected.contains(key) && !std::filesystem::is_regular_file(file, missing);
        // Pictures that fail to decode are left out, so the result holds no null but may be
        // shorter than the list of files.
        if (auto sprite = awaited ? Awaited(key) : Decode(file, key)) found.push_back(sprite);
    }
    return found;
}

}  // namespace Engine
