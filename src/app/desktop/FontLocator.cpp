/*
 * Turns a list of places to look into the regular, bold and fallback files the text is drawn with.
 * FromEnvironment only fills in a FontSearch: its fontconfig queries are lambdas that run when
 * LocateFont calls them. LocateFont settles the regular face first, and Found then derives the
 * bold and the fallback from that choice. Every candidate, wherever it comes from, has to pass
 * IsFontFile.
 */
#include "app/desktop/FontLocator.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <memory>

namespace Desktop {
namespace {

// The error_code overload makes a missing or unreadable path answer false instead of throwing.
// Only the name is judged, not the contents, and mixed case such as .Ttf is refused.
bool IsFontFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    const std::string ext = path.extension().string();
    return ext == ".ttf" || ext == ".TTF" || ext == ".otf" || ext == ".OTF" || ext == ".ttc" || ext == ".TTC";
}

// Bold starts out as the regular path, so it is filled even when no bold file exists.
FontFiles WithBold(const std::filesystem::path& regular) {
    FontFiles files{regular, regular};
    // DejaVuSans.ttf -> DejaVuSans-Bold.ttf
    std::filesystem::path bold = regular;
    bold.replace_filename(regular.stem().string() + "-Bold" + regular.extension().string());
    if (IsFontFile(bold)) files.bold = bold;
    return files;
}

using Pattern = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;

// The file fontconfig picks for `pattern`, from a private configuration so that nothing
// process-wide is left behind; with `mustHave`, only a font that has that character.
std::optional<std::string> MatchWithFontconfig(const char* name, std::optional<FcChar32> mustHave = std::nullopt) {
    // Each call loads a configuration and font list of its own, so a lookup that asks for both the
    // regular face and the fallback pays for that twice.
    std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(), FcConfigDestroy);
    if (!config) return std::nullopt;
    Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(name)), FcPatternDestroy);
    if (!pattern) return std::nullopt;
    if (mustHave) {
        std::unique_ptr<FcCharSet, decltype(&FcCharSetDestroy)> wanted(FcCharSetCreate(), FcCharSetDestroy);
        if (!wanted || !FcCharSetAddChar(wanted.get(), *mustHave)) return std::nullopt;
        FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    }
    // FcFontMatch expects both substitutions to have been made on the pattern: the configuration's
    // rules first, then defaults for what is still unset.
    FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(config.get(), pattern.get(), &result), FcPatternDestroy);
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
    if (mustHave) {
        // Fontconfig always answers with something; only a font that has the character serves.
        FcCharSet* has = nullptr;
        if (FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &has) != FcResultMatch || !has ||
            !FcCharSetHasChar(has, *mustHave))
            return std::nullopt;
    }
    // The text belongs to `match`, which is destroyed on return, so it is copied out here.
    return std::string(reinterpret_cast<const char*>(file));
}

constexpr FcChar32 ChineseFood = 0x98DF;  // 食

// The regular face is no use as its own fallback: if fontconfig answers with that same path, the
// known paths are tried next. Paths are compared as written.
std::optional<std::filesystem::path> LocateFallback(const FontSearch& search, const std::filesystem::path& regular) {
    auto usable = [&](const std::filesystem::path& path) { return IsFontFile(path) && path != regular; };
    if (search.fallbackMatch) {
        if (auto matched = search.fallbackMatch(); matched && usable(*matched)) return std::filesystem::path(*matched);
    }
    for (const auto& path : search.knownFallbackPaths)
        if (usable(path)) return path;
    return std::nullopt;
}

FontLookup Found(const FontSearch& search, const std::filesystem::path& regular) {
    FontFiles files = WithBold(regular);
    files.fallback = LocateFallback(search, regular);
    return {files, ""};
}

}  // namespace

FontSearch FontSearch::FromEnvironment() {
    FontSearch search;
    // An empty MV_FONT counts as unset, so the search goes on to fontconfig.
    if (const char* value = std::getenv("MV_FONT"); value && *value) search.setting = value;
    search.fontconfigMatch = [] { return MatchWithFontconfig("DejaVu Sans:style=Book"); };
    search.fallbackMatch = [] { return MatchWithFontconfig("sans-serif:lang=zh-cn", ChineseFood); };
    search.knownPaths = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans.ttf",
                         "/usr/share/fonts/dejavu/DejaVuSans.ttf", "/usr/local/share/fonts/DejaVuSans.ttf"};
    search.knownFallbackPaths = {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                                 "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"};
    return search;
}

// Returns either files with an empty error or no files with a message. The two match functions may
// be left null, which skips their step.
FontLookup LocateFont(const FontSearch& search) {
    if (search.setting) {
        // A setting that points nowhere is a mistake to report, not to paper over.
        if (IsFontFile(*search.setting)) return Found(search, *search.setting);
        return {std::nullopt, "MV_FONT is set to '" + *search.setting +
                                  "', but no .ttf or .otf file is there; point it at a font such as "
                                  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf or unset it"};
    }
    if (search.fontconfigMatch) {
        // The match may be another family when DejaVu Sans is not installed, and is taken all the
        // same. Unlike a wrong setting, an unusable match is no error; the known paths follow.
        if (auto matched = search.fontconfigMatch(); matched && IsFontFile(*matched)) return Found(search, *matched);
    }
    for (const auto& path : search.knownPaths)
        if (IsFontFile(path)) return Found(search, path);
    return {std::nullopt,
            "no font found for the game's text: install fonts-dejavu-core (sudo apt-get install fonts-dejavu-core) "
            "or set MV_FONT to a .ttf file"};
}

}  // namespace Desktop
