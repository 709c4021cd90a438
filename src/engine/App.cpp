#include "App.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include <fmt/format.h>
#include <system_error>

#include "Log.h"
#include "common/PrivateFolder.h"

extern char** environ;

namespace Engine {

namespace {

bool SchemeAllowed(const std::string& address) {
    auto colon = address.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string scheme = address.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

bool HasControlCharacters(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// The address as it may appear in a log line: control characters would forge extra lines.
std::string Printable(const std::string& text) {
    std::string out = text;
    for (auto& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

}  // namespace

App::App(std::string versionText, std::filesystem::path persistentDataPath, Log& log)
    : version(std::move(versionText)), log(log) {
    std::error_code ec;
    dataPath = persistentDataPath.empty() ? persistentDataPath : std::filesystem::absolute(persistentDataPath, ec);
    if (ec) dataPath = persistentDataPath;
    if (!dataPath.empty() && !Common::MakePrivateFolder(dataPath, ec))
        log.Error(fmt::format("Cannot create the data folder {}: {}; choose a writable folder with --profile.",
                              dataPath.string(), ec.message()));
}

App::~App() { ReapChildren(); }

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

void App::SpawnOpener(const std::string& address) {
    ReapChildren();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // The opener has no business with our database or sockets.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    std::string program = openerProgram;
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    int result = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result == ENOENT) {
        log.Error(fmt::format("Cannot open \"{}\": the program {} was not found; install xdg-utils.",
                              Printable(address), program));
        return;
    }
    if (result != 0) {
        log.Error(fmt::format("Cannot open \"{}\": starting {} failed: {}.", Printable(address), program,
                              std::generic_category().message(result)));
        return;
    }
    children.push_back(pid);
}

void App::ReapChildren() {
    // Without waiting: an opener that is still running is left to finish on its own.
    std::erase_if(children, [](int pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace Engine
