#pragma once
// The application as the platform sees it: version text, persistent data folder, opening
// addresses in the system's browser, and the request to quit. Frame thread only.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Engine {

class Log;

class App {
public:
    // The data folder is made absolute (so that "file://" + a path in it is a local address)
    // and created when missing.
    App(std::string versionText, std::filesystem::path persistentDataPath, Log& log);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The version text this build was made with (the usual versionText).
    static std::string BuildVersionText();

    const std::string& Version() const { return version; }
    const std::filesystem::path& PersistentDataPath() const { return dataPath; }

    // Only http, https and mailto addresses are opened; others are refused with an error line.
    // Spawns the system opener (xdg-open) with the address as one argument, no shell.
    // Tests replace the opener to record the address instead.
    void OpenURL(const std::string& address);
    void SetOpener(std::function<void(const std::string&)> opener);
    // The program the default opener runs, looked up on PATH.
    void SetOpenerProgram(std::string program) { openerProgram = std::move(program); }

    // A note for the player outside the game's window (a desktop notification, where the
    // front end set a notifier); without one, the first note logs one info line and the
    // rest go nowhere.
    void Notify(const std::string& title, const std::string& body);
    void SetNotifier(std::function<void(const std::string& title, const std::string& body)> newNotifier);
    // The player wants notes: where the platform asks the player first (a browser), it asks
    // now, while the wish is fresh. Elsewhere nothing happens.
    void WantNotifications() {
        if (notificationAsker) notificationAsker();
    }
    void SetNotificationAsker(std::function<void()> asker) { notificationAsker = std::move(asker); }

    void Quit() { quitRequested = true; }
    bool QuitRequested() const { return quitRequested; }

private:
    // The platform's own way to open an address (AppOpener.cpp), and its clean-up.
    void SpawnOpener(const std::string& address);
    void ReapChildren();
    // The address as it may appear in a log line: control characters would forge extra lines.
    static std::string Printable(const std::string& text);
    std::string version;
    std::filesystem::path dataPath;
    Log& log;
    std::function<void(const std::string&)> opener;
    std::string openerProgram = "xdg-open";
    std::vector<int> children;  // opener processes not yet reaped
    std::function<void(const std::string&, const std::string&)> notifier;
    std::function<void()> notificationAsker;
    bool toldNoNotifier = false;
    bool quitRequested = false;
};

}  // namespace Engine
