#pragma once
// Finds the TrueType font the front end draws text with: $MV_FONT when set, else what
// fontconfig matches for DejaVu Sans, else the usual install paths of fonts-dejavu-core.
// Beside it, a fallback for the scripts DejaVu lacks: what fontconfig finds that has Chinese
// characters (fonts-wqy-microhei), else the usual paths of that package and of
// fonts-droid-fallback; none found is no error.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Desktop {

struct FontFiles {
    std::filesystem::path regular;
    std::filesystem::path bold;  // the regular one again when no bold face sits beside it
    // For the characters the regular face lacks (Chinese, Japanese, Korean); none: they show
    // as the regular face's missing-glyph box.
    std::optional<std::filesystem::path> fallback = std::nullopt;
};

struct FontSearch {
    std::optional<std::string> setting;  // the value of MV_FONT
    std::function<std::optional<std::string>()> fontconfigMatch;
    std::vector<std::filesystem::path> knownPaths;
    std::function<std::optional<std::string>()> fallbackMatch = nullptr;
    std::vector<std::filesystem::path> knownFallbackPaths = {};

    // MV_FONT, fontconfig's matches, and the Debian paths.
    static FontSearch FromEnvironment();
};

struct FontLookup {
    std::optional<FontFiles> files;
    std::string error;  // one line that names what to install or set
};

FontLookup LocateFont(const FontSearch& search);

}  // namespace Desktop
