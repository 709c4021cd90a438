// mealvillage: the game. Headless with --headless (optionally driven by a script).
#include <fstream>
#include <iostream>

#include "app/Driver.h"
#include "app/GameOptions.h"
#include "app/GameSetup.h"
#include "engine/Runtime.h"

namespace {

int RunHeadless(Engine::Runtime& runtime, App::GameSession& session, const App::GameOptions& options) {
    App::DriverHooks hooks;
    hooks.readDatabase = [&session](const std::string& path, std::string& error) {
        return session.ReadDatabase(path, error);
    };
    App::Driver driver(runtime, options.frameSeconds, hooks);

    if (options.driveFile) {
        std::ifstream file;
        std::istream* script = &std::cin;
        if (*options.driveFile != "-") {
            file.open(*options.driveFile);
            if (!file) {
                std::cerr << "error: cannot read the driver script " << *options.driveFile << '\n';
                return 1;
            }
            script = &file;
        }
        const auto outcome = driver.Run(*script, std::cout, std::cerr);
        runtime.NotifyQuit();
        return outcome == App::DriverOutcome::Failed ? 2 : 0;
    }

    // Without a script the game runs until it quits, or for the frames asked for.
    for (int frame = 0; !options.frames || frame < *options.frames; ++frame) {
        driver.StepFrame();
        if (driver.QuitRequested()) break;
    }
    runtime.NotifyQuit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = App::ParseGameOptions(argc, argv);
    if (!parsed.options) return parsed.exitCode;
    const App::GameOptions& options = *parsed.options;

    Engine::RuntimeOptions runtimeOptions;
    runtimeOptions.profileFolder = options.profile.empty() ? App::DefaultProfileFolder() : options.profile;
    runtimeOptions.seed = options.seed;
    runtimeOptions.logToStandardError = true;
    std::error_code made;
    std::filesystem::create_directories(runtimeOptions.profileFolder, made);
    if (made) {
        std::cerr << "error: cannot create the profile folder " << runtimeOptions.profileFolder.string() << ": "
                  << made.message() << '\n';
        return 1;
    }

    Engine::Runtime runtime(runtimeOptions);
    if (options.cameraImage) runtime.GetWebCamera().SetImageFile(*options.cameraImage);

    std::string error;
    auto session = App::InstallGame(runtime, options, error);
    if (!session) {
        std::cerr << "error: " << error << '\n';
        return 1;
    }
    if (runtime.HasScene(App::FirstSceneName)) runtime.LoadSceneImmediately(App::FirstSceneName);

    if (!options.headless) {
        std::cerr << "error: this build has no desktop window yet; run with --headless\n";
        return 1;
    }
    return RunHeadless(runtime, *session, options);
}
