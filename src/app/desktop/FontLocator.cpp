#include "app/desktop/FontLocator.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <memory>

namespace Desktop {
namespace {

bool IsFontFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    const std::string ext = path.extension().string();
    return ext == ".ttf" || ext == ".TTF" || ext == ".otf" || ext == ".OTF";
}

FontFiles WithBold(const std::filesystem::path& regular) {
    FontFiles files{regular, regular};
    // DejaVuSans.ttf -> DejaVuSans-Bold.ttf
    std::filesystem::path bold = regular;
    bold.replace_filename(regular.stem().string() + "-Bold" + regular.extension().string());
    if (IsFontFile(bold)) files.bold = bold;
    return files;
}

// The file fontconfig picks for DejaVu Sans, from a private configuration so that nothing
// process-wide is left behind.
std::optional<std::string> MatchWithFontconfig() {
    std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(), FcConfigDestroy);
    if (!config) return std::nullopt;
    using Pattern = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;
    Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:style=Book")), FcPatternDestroy);
    if (!pattern) return std::nullopt;
    FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(config.get(), pattern.get(), &result), FcPatternDestroy);
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(file));
}

}  // namespace

FontSearch FontSearch::FromEnvironment() {
    FontSearch search;
    if (const char* value = std::getenv("MV_FONT"); value && *value) search.setting = value;
    search.fontconfigMatch = MatchWithFontconfig;
    search.knownPaths = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                         "/usr/share/fonts/TTF/DejaVuSans.ttf",
                         "/usr/share/fonts/dejavu/DejaVuSans.ttf",
                         "/usr/local/share/fonts/DejaVuSans.ttf"};
    return search;
}

FontLookup LocateFont(const FontSearch& search) {
    if (search.setting) {
        // A setting that points nowhere is a mistake to report, not to paper over.
        if (IsFontFile(*search.setting)) return {WithBold(*search.setting), ""};
        return {std::nullopt, "MV_FONT is set to '" + *search.setting +
                                  "', but no .ttf or .otf file is there; point it at a font such as "
                                  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf or unset it"};
    }
    if (search.fontconfigMatch) {
        if (auto matched = search.fontconfigMatch(); matched && IsFontFile(*matched)) return {WithBold(*matched), ""};
    }
    for (const auto& path : search.knownPaths)
        if (IsFontFile(path)) return {WithBold(path), ""};
    return {std::nullopt,
            "no font found for the game's text: install fonts-dejavu-core (sudo apt-get install fonts-dejavu-core) "
            "or set MV_FONT to a .ttf file"};
}

}  // namespace Desktop
