/*
 * Holds the application's version text and data folder and carries its requests to the desktop:
 * opening an address and showing a note. An address must pass the scheme and control character
 * checks before it reaches the replaceable opener or, when none is set, SpawnOpener. Failures end
 * as log lines, so callers get no result to test. The log is kept by reference and must outlive
 * the App.
 */
#include "App.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "Log.h"
#include "common/PrivateFolder.h"

namespace Engine {

namespace {

bool SchemeAllowed(const std::string& address) {
    auto colon = address.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string scheme = address.substr(0, colon);
    // The unsigned char parameter keeps std::tolower defined for bytes above 0x7f, which would be
    // negative as a signed char.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

bool HasControlCharacters(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

}  // namespace

App::App(std::string versionText, std::filesystem::path persistentDataPath, Log& log)
    : version(std::move(versionText)), log(log) {
    std::error_code ec;
    dataPath = persistentDataPath.empty() ? persistentDataPath : std::filesystem::absolute(persistentDataPath, ec);
    // When std::filesystem::absolute fails it returns an empty path, so the path as given is put
    // back.
    if (ec) dataPath = persistentDataPath;
    if (!dataPath.empty() && !Common::MakePrivateFolder(dataPath, ec))
        log.Error(fmt::format("Cannot create the data folder {}: {}; choose a writable folder with --profile.",
                              dataPath.string(), ec.message()));
}

App::~App() { ReapChildren(); }

std::string App::Printable(const std::string& text) {
    std::string out = text;
    // Each control byte becomes one '?', so the length stays the same; bytes from 0x80 up, as in
    // UTF-8 text, are kept.
    for (auto& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

std::string App::BuildVersionText() { return MV_VERSION_TEXT; }

void App::SetOpener(std::function<void(const std::string&)> newOpener) { opener = std::move(newOpener); }

void App::SetNotifier(std::function<void(const std::string&, const std::string&)> newNotifier) {
    notifier = std::move(newNotifier);
}

void App::Notify(const std::string& title, const std::string& body) {
    if (notifier) return notifier(title, body);
    if (toldNoNotifier) return;
    toldNoNotifier = true;
    log.Info("no desktop notifications in this run; reminders show in the game only");
}

void App::OpenURL(const std::string& address) {
    if (!SchemeAllowed(address) || HasControlCharacters(address)) {
        log.Error(fmt::format("OpenURL refused \"{}\": only http, https and mailto addresses are opened.",
                              Printable(address)));
        return;
    }
    if (opener)
        opener(address);
    else
        SpawnOpener(address);
}

}  // namespace Engine
