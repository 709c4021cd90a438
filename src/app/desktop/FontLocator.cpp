#include "app/desktop/FontLocator.h"

#include <array>
#include <cstdio>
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

std::optional<std::string> RunFcMatch() {
    // A fixed command line: nothing from outside reaches the shell.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen("fc-match -f '%{file}' 'DejaVu Sans:style=Book' 2>/dev/null", "r"),
                                               pclose);
    if (!pipe) return std::nullopt;
    std::string out;
    std::array<char, 512> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) {
        out.append(buffer.data(), n);
        if (out.size() > 4096) return std::nullopt;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace

FontSearch FontSearch::FromEnvironment() {
    FontSearch search;
    if (const char* value = std::getenv("MV_FONT"); value && *value) search.setting = value;
    search.fontconfigMatch = RunFcMatch;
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
