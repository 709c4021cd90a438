// mealvillage: the game, in a window; headless with --headless. Either way it may be driven
// by a script and leave a screenshot of its last frame.
#include <fstream>
#include <iostream>
#include <memory>

#include "app/Driver.h"
#include "app/GameOptions.h"
#include "app/GameSetup.h"
#include "common/PrivateFolder.h"
#include "engine/Runtime.h"

#ifdef MV_HAS_DESKTOP
#include "app/desktop/FrontEnd.h"
using FrontEnd = Desktop::FrontEnd;
#else
// A build without SDL2: no window and no screenshots.
struct FrontEnd {
    void AfterFrame() {}
    void Play(std::optional<int>) {}
    std::string Screenshot(const std::filesystem::path&) {
        return "screenshots need the desktop front end; install libsdl2-dev and libsdl2-ttf-dev and rebuild";
    }
};
#endif

namespace {

int RunScript(App::Driver& driver, const App::GameOptions& options) {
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
        return outcome == App::DriverOutcome::Failed ? 2 : 0;
    }

    // Without a script the game runs until it quits, or for the frames asked for.
    for (int frame = 0; !options.frames || frame < *options.frames; ++frame) {
        driver.StepFrame();
        if (driver.QuitRequested()) break;
    }
    return 0;
}

int Run(Engine::Runtime& runtime, App::GameSession& session, const App::GameOptions& options, FrontEnd& frontEnd) {
    App::DriverHooks hooks;
    hooks.readDatabase = [&session](const std::string& path, std::string& error) {
        return session.ReadDatabase(path, error);
    };
    hooks.screenshot = [&frontEnd](const std::string& file) { return frontEnd.Screenshot(file); };
    if (options.headless) hooks.beforeFrame = [&session] { session.Settle(); };
    hooks.afterFrame = [&frontEnd] { frontEnd.AfterFrame(); };
    App::Driver driver(runtime, options.frameSeconds, hooks);

    int status = 0;
    if (!options.headless && !options.driveFile) {
        frontEnd.Play(options.frames);
    } else {
        status = RunScript(driver, options);
    }
    if (status == 0 && options.screenshot) {
        if (std::string why = frontEnd.Screenshot(*options.screenshot); !why.empty()) {
            std::cerr << "error: " << why << '\n';
            status = 1;
        }
    }
    runtime.NotifyQuit();
    return status;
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
    Common::MakePrivateFolder(runtimeOptions.profileFolder, made);
    // The default profile is ours alone; earlier versions left it readable by everyone.
    if (!made && options.profile.empty()) Common::TightenFolder(runtimeOptions.profileFolder);
    if (made) {
        std::cerr << "error: cannot create the profile folder " << runtimeOptions.profileFolder.string() << ": "
                  << made.message() << '\n';
        return 1;
    }

    Engine::Runtime runtime(runtimeOptions);
    if (options.cameraImage) runtime.GetWebCamera().SetImageFile(*options.cameraImage);

    // The window first: without a display the game says so before anything else happens.
    std::string error;
#ifdef MV_HAS_DESKTOP
    std::unique_ptr<FrontEnd> frontEnd;
    if (options.headless) {
        frontEnd = FrontEnd::Headless(runtime);
    } else {
        frontEnd = FrontEnd::OpenWindow(runtime, error);
        if (!frontEnd) {
            std::cerr << "error: " << error << '\n';
            return 1;
        }
    }
#else
    if (!options.headless) {
        std::cerr << "error: this build has no desktop window (SDL2 was missing when it was configured); run with --headless\n";
        return 1;
    }
    auto frontEnd = std::make_unique<FrontEnd>();
#endif
    auto session = App::InstallGame(runtime, options, error);
    if (!session) {
        std::cerr << "error: " << error << '\n';
        return 1;
    }
    if (runtime.HasScene(App::FirstSceneName)) runtime.LoadSceneImmediately(App::FirstSceneName);

    return Run(runtime, *session, options, *frontEnd);
}
