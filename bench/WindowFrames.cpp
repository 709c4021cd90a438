// bench_frames: what the game's window costs, in a real window (run it under Xvfb where
// there is no display). Prints the share of one CPU the village takes at rest, and the time
// a frame takes with the street traffic under way and the fortune wheel spinning.
//   bench_frames [--renderer NAME] [--idle-seconds S] [--spin-frames N] [--pictures DIR]
// NAME is one of SDL's render drivers ("software", "opengl", ...); none: SDL's choice.
// It also checks that the picture built up frame by frame at rest, drawn again only where
// it changed, is the picture a whole drawing gives.
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/Driver.h"
#include "app/GameOptions.h"
#include "app/GameSetup.h"
#include "app/desktop/DesktopWindow.h"
#include "app/desktop/FrontEnd.h"
#include "common/DataFolder.h"
#include "engine/FortuneWheel.h"
#include "engine/ImageCodec.h"
#include "engine/Runtime.h"
#include "presentation/Car.h"

namespace {

// The defaults give 20 seconds at rest and, at 60 steps a second, up to three seconds of spinning.
struct Options {
    std::string renderer;
    double idleSeconds = 20;
    int spinFrames = 180;
    std::filesystem::path pictures;  // where to leave both pictures, when given
};

// User and system time of the whole process, all its threads together, so a difference of two
// readings can exceed the wall time between them. Seconds and microseconds are joined: 1 s and
// 250000 µs make 1.25.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Feeds the script to the driver as if it were typed input. What the driver prints is dropped, its
// errors go to stderr, and any outcome but Failed counts as success.
bool Drive(App::Driver& driver, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    if (driver.Run(in, out, std::cerr) == App::DriverOutcome::Failed) {
        std::cerr << "bench_frames: the game did not follow the script:\n" << script;
        return false;
    }
    return true;
}

// Sets up a throwaway profile, a window and the game, then measures twice: the village at rest by
// CPU share, and the spinning wheel by time per frame. The pixel check sits between the two, while
// the picture built up at rest is still in the window.
int Run(const Options& options) {
    // SDL reads this hint when a renderer is created, so it has to be set before the window is
    // opened.
    if (!options.renderer.empty()) SDL_SetHint(SDL_HINT_RENDER_DRIVER, options.renderer.c_str());
    const Common::DataFolderLookup assets = Common::FindDataFolder("assets");
    if (!assets.Found()) {
        std::cerr << "bench_frames: " << assets.error << '\n';
        return 1;
    }
    const std::filesystem::path profile =
        std::filesystem::temp_directory_path() / ("bench_frames." + std::to_string(getpid()));
    std::filesystem::create_directories(profile);
    // Removes the profile on each way out of Run. Being declared before the runtime, window and
    // session, it is destroyed after them, so the folder outlasts the objects that were given it.
    // The error_code form keeps remove_all from throwing inside a destructor.
    struct Cleanup {
        std::filesystem::path folder;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } cleanup{profile};

    Engine::RuntimeOptions runtimeOptions;
    runtimeOptions.assetsFolder = assets.folder;
    runtimeOptions.profileFolder = profile;
    // A fixed seed here and in the game options, so that runs can be compared with one another.
    runtimeOptions.seed = 1;
    Engine::Runtime runtime(runtimeOptions);
    std::string error;
    auto front = Desktop::FrontEnd::OpenWindow(runtime, error);
    if (!front) {
        std::cerr << "bench_frames: " << error << '\n';
        return 1;
    }
    App::GameOptions gameOptions;
    gameOptions.profile = profile;
    gameOptions.seed = 1;
    gameOptions.backend = "local";
    auto session = App::InstallGame(runtime, gameOptions, error);
    if (!session) {
        std::cerr << "bench_frames: " << error << '\n';
        return 1;
    }
    runtime.LoadSceneImmediately(App::FirstSceneName);

    // Getting there is not measured: the driver steps without drawing.
    App::DriverHooks hooks;
    hooks.beforeFrame = [&session] { session->Settle(); };
    // Sends the script's pointer events through the window's front end. Anything but Move is a
    // button event, pressed for Down and released otherwise. Both hooks hold references to locals,
    // which must outlive the driver.
    hooks.pointer = [&front](App::PointerEvent event, float x, float y) {
        if (event == App::PointerEvent::Move) {
            front->PointerMove(x, y);
        } else {
            front->PointerButton(event == App::PointerEvent::Down, x, y);
        }
    };
    App::Driver driver(runtime, 1.0f / 60, hooks);
    // A minute in, the streets have their usual traffic.
    if (!Drive(driver, "press GuestLogin\nwait 3\nwait 60\n")) return 1;

    const std::string renderer = front->RendererName();
    // Taken after the script, so that only frames drawn during the rest period are counted in the
    // difference below.
    const int64_t drawnBefore = front->FramesDrawn();
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    // Seconds become frames at 60 a second: the default 20 plays 1200.
    front->Play(static_cast<int>(options.idleSeconds * 60));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // CPU time over wall time: 1.2 s of CPU in 20 s is 0.06, printed as 6.0 %. More than 100 % is
    // possible when several threads work.
    const double idleShare = (CpuSeconds() - cpuStart) / wall;
    const int64_t idleDrawn = front->FramesDrawn() - drawnBefore;
    const size_t cars = runtime.FindObjectsOfType<Car>().size();
    // Must be taken before DrawWhole, which draws over what the rest period built up. The runtime
    // is not stepped between the two pictures, so both show the same moment of the game.
    const Engine::Picture shown = front->WindowPicture();
    front->DrawWhole();
    const Engine::Picture whole = front->WindowPicture();
    if (!options.pictures.empty()) {
        std::filesystem::create_directories(options.pictures);
        Engine::SavePng(shown, options.pictures / ("frames-" + renderer + ".png"));
        Engine::SavePng(whole, options.pictures / ("whole-" + renderer + ".png"));
    }
    // Stays -1 when the two pictures differ in size and cannot be compared; 0 means no pixel
    // differs.
    long differing = -1;
    if (whole.width == shown.width && whole.height == shown.height) {
        differing = 0;
        // Four bytes a pixel, of which red, green and blue are compared and alpha is left out. The
        // joined comparison is one bool, so a pixel adds at most 1 however many of its channels
        // differ.
        for (size_t i = 0; i + 3 < shown.rgba.size(); i += 4)
            differing += shown.rgba[i] != whole.rgba[i] || shown.rgba[i + 1] != whole.rgba[i + 1] ||
                         shown.rgba[i + 2] != whole.rgba[i + 2];
    }

    if (!Drive(driver, "press OpenDrowWnd\nwait 0.5\npress Spin\n")) return 1;
    const Engine::FortuneWheel* wheel = runtime.FindObjectOfType<Engine::FortuneWheel>();
    std::vector<double> frames;
    // Ends early if the wheel comes to rest, so that only spinning frames are timed. A wheel that
    // is missing or never started leaves the list empty, which is caught below before the mean
    // divides by its size.
    for (int i = 0; i < options.spinFrames && wheel && wheel->IsSpinning(); ++i) {
        const auto start = std::chrono::steady_clock::now();
        runtime.Step(1.0f / 60);
        front->AfterFrame();
        // One frame is the game's step and the window's work after it, timed together.
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (frames.empty()) {
        std::cerr << "bench_frames: the wheel did not spin\n";
        return 1;
    }
    std::sort(frames.begin(), frames.end());
    const double mean = std::accumulate(frames.begin(), frames.end(), 0.0) / static_cast<double>(frames.size());
    // With 180 frames the index is 180 * 95 / 100 = 171, the 172nd smallest time; a single frame
    // gives index 0.
    const double p95 = frames[std::min(frames.size() - 1, frames.size() * 95 / 100)];

    std::printf(
        "bench_frames: renderer %-9s %dx%d: at rest in the village %5.1f %% of one CPU (%.0f s, %lld of %d "
        "frames drawn, %ld pixels unlike a whole drawing); %zu cars and the wheel spinning: %5.2f ms a frame "
        "(95th percentile %.2f ms, %zu frames)\n",
        renderer.c_str(), Desktop::DesktopWindow::DefaultWidth, Desktop::DesktopWindow::DefaultHeight, idleShare * 100,
        wall, static_cast<long long>(idleDrawn), static_cast<int>(options.idleSeconds * 60), differing, cars, mean, p95,
        frames.size());
    // Puts the results out before the game's shutdown work begins.
    std::fflush(stdout);
    runtime.NotifyQuit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A known flag standing last without its value matches no branch and so gets the usage
        // text and exit code 2.
        const bool hasValue = i + 1 < argc;
        if (arg == "--renderer" && hasValue) {
            options.renderer = argv[++i];
        } else if (arg == "--idle-seconds" && hasValue) {
            // atof gives 0 for text that is no number, and the lower bound turns that into 1, so
            // the rest period has frames to play and a wall time to divide by. The spin count has
            // a bound of 1 likewise.
            options.idleSeconds = std::max(1.0, std::atof(argv[++i]));
        } else if (arg == "--pictures" && hasValue) {
            options.pictures = argv[++i];
        } else if (arg == "--spin-frames" && hasValue) {
            options.spinFrames = std::max(1, std::atoi(argv[++i]));
        } else {
            std::cerr
                << "usage: bench_frames [--renderer NAME] [--idle-seconds S] [--spin-frames N] [--pictures DIR]\n";
            return 2;
        }
    }
    return Run(options);
}
