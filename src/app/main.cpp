// mealvillage: the game, in a window; headless with --headless. Either way it may be driven
// by a script and leave a screenshot of its last frame.
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "app/Driver.h"
#include "app/GameOptions.h"
#include "app/GameSetup.h"
#include "app/ProfileLock.h"
#include "app/desktop/FrontEnd.h"
#include "common/DataFolder.h"
#include "common/PrivateFolder.h"
#include "engine/Runtime.h"
#include "engine/WebCamera.h"
#ifdef MV_HAS_V4L2
#include "app/desktop/V4l2Camera.h"
#endif

namespace {

// Set by Ctrl+C (or a plain kill) while the game runs headless on its own.
volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

// Without a script nothing waits on input, so frames are held to real time: the game runs
// as it would on screen, and its log grows at that pace too.
int RunOnItsOwn(App::Driver& driver, const App::GameOptions& options) {
    if (!options.frames) {
        std::cerr << "mealvillage: running headless with no driver script; press Ctrl+C to stop "
                     "(--frames N stops after N frames, --drive FILE runs a script)\n";
    }
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    const auto frame = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(options.frameSeconds));
    auto next = std::chrono::steady_clock::now();
    for (int stepped = 0; !options.frames || stepped < *options.frames; ++stepped) {
        if (stopRequested) break;
        driver.StepFrame();
        if (driver.QuitRequested()) break;
        next += frame;
        std::this_thread::sleep_until(next);
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return 0;
}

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
    return RunOnItsOwn(driver, options);
}

int Run(Engine::Runtime& runtime, App::GameSession& session, const App::GameOptions& options,
        Desktop::FrontEnd& frontEnd) {
    App::DriverHooks hooks;
    hooks.readDatabase = [&session](const std::string& path, std::string& error) {
        return session.ReadDatabase(path, error);
    };
    hooks.screenshot = [&frontEnd](const std::string& file) { return frontEnd.Screenshot(file); };
    if (options.headless) hooks.beforeFrame = [&session] { session.Settle(); };
    hooks.afterFrame = [&frontEnd] { frontEnd.AfterFrame(); };
    hooks.pointer = [&frontEnd](App::PointerEvent event, float x, float y) {
        if (event == App::PointerEvent::Move) {
            frontEnd.PointerMove(x, y);
        } else {
            frontEnd.PointerButton(event == App::PointerEvent::Down, x, y);
        }
    };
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

    const Common::DataFolderLookup assets = Common::FindDataFolder("assets");
    if (!assets.Found()) {
        std::cerr << "error: " << assets.error << '\n';
        return 1;
    }
    Engine::RuntimeOptions runtimeOptions;
    runtimeOptions.assetsFolder = assets.folder;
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
    std::string lockError;
    const std::unique_ptr<App::ProfileLock> profileLock =
        App::ProfileLock::Acquire(runtimeOptions.profileFolder, lockError);
    if (!profileLock) {
        std::cerr << "error: " << lockError << '\n';
        return 1;
    }

    Engine::Runtime runtime(runtimeOptions);
#ifdef MV_HAS_V4L2
    // A player's real camera; headless runs keep to the given picture, so they repeat.
    if (!options.headless) {
        for (auto& device : Desktop::FindVideoDevices(runtime.GetLog()))
            runtime.GetWebCamera().AddSource(std::move(device));
    }
#endif
    if (options.cameraImage && !runtime.GetWebCamera().SetImageFile(*options.cameraImage)) {
        std::cerr << "error: " << runtime.GetWebCamera().LastError() << '\n';
        return 1;
    }

    // The window first: without a display the game says so before anything else happens.
    std::string error;
    std::unique_ptr<Desktop::FrontEnd> frontEnd;
    if (options.headless) {
        frontEnd = Desktop::FrontEnd::Headless(runtime);
    } else {
        frontEnd = Desktop::FrontEnd::OpenWindow(runtime, error);
        if (!frontEnd) {
            std::cerr << "error: " << error << '\n';
            return 1;
        }
    }
    auto session = App::InstallGame(runtime, options, error);
    if (!session) {
        std::cerr << "error: " << error << '\n';
        return 1;
    }
    if (runtime.HasScene(App::FirstSceneName)) runtime.LoadSceneImmediately(App::FirstSceneName);

    return Run(runtime, *session, options, *frontEnd);
}
