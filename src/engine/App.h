#pragma once
// The application as the platform sees it: version text, persistent data folder, opening
// addresses in the system's browser, and the request to quit.
#include <filesystem>
#include <functional>
#include <string>

namespace Engine {

class Log;

class App {
public:
    App(std::string versionText, std::filesystem::path persistentDataPath, Log& log);

    const std::string& Version() const { return version; }
    const std::filesystem::path& PersistentDataPath() const { return dataPath; }

    // Spawns the system opener (xdg-open) with the address as one argument, no shell.
    // Tests replace the opener to record the address instead.
    void OpenURL(const std::string& address);
    void SetOpener(std::function<void(const std::string&)> opener);

    void Quit() { quitRequested = true; }
    bool QuitRequested() const { return quitRequested; }

private:
    std::string version;
    std::filesystem::path dataPath;
    Log& log;
    std::function<void(const std::string&)> opener;
    bool quitRequested = false;
};

}  // namespace Engine
