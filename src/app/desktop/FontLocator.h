#pragma once
// Finds the TrueType font the front end draws text with: $MV_FONT when set, else what
// fontconfig matches for DejaVu Sans, else the usual install paths of fonts-dejavu-core.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Desktop {

struct FontFiles {
    std::filesystem::path regular;
    std::filesystem::path bold;  // the regular one again when no bold face sits beside it
};

struct FontSearch {
    std::optional<std::string> setting;  // the value of MV_FONT
    std::function<std::optional<std::string>()> fontconfigMatch;
    std::vector<std::filesystem::path> knownPaths;

    // MV_FONT, fontconfig's match, and the Debian paths.
    static FontSearch FromEnvironment();
};

struct FontLookup {
    std::optional<FontFiles> files;
    std::string error;  // one line that names what to install or set
};

FontLookup LocateFont(const FontSearch& search);

}  // namespace Desktop
