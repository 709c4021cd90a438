/*
 * Reads the command line into a GameOptions with CLI11 and works out where the profile lives by
 * default. Values are parsed into locals first and copied over afterwards, so that an option left
 * out stays distinguishable from one given a zero or empty value.
 */
#include "app/GameOptions.h"

#include <CLI/CLI.hpp>
#include <cstdlib>

namespace App {

// A variable that is set but empty counts as unset. With neither variable usable, the profile
// falls under the current directory. The path is only composed here; no folder is created.
std::filesystem::path DefaultProfileFolder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        return std::filesystem::path(data) / "mealvillage" / "profile";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "mealvillage" / "profile";
    }
    return std::filesystem::current_path() / ".mealvillage-profile";
}

ParsedOptions ParseGameOptions(int argc, char** argv) {
    CLI::App cli{"Meal Village: a village game that rewards healthy meals."};
    GameOptions options;
    // CLI11 keeps references to these locals and writes through them during parse, so they must
    // stay alive until it returns.
    std::string profile, settings, cameraImage, screenshot, drive, socialIdentity, backend;
    uint64_t seed = 0;
    int frames = 0;

    cli.add_flag("--headless", options.headless, "Run without a window");
    cli.add_option("--profile", profile, "Folder of this device's preferences and local data");
    cli.add_option("--settings", settings, "Deployment settings file (default: config/settings.json)");
    auto* seedOption = cli.add_option("--seed", seed, "Fix the random numbers");
    cli.add_option("--dt", options.frameSeconds, "Seconds of one headless frame (default 1/60)")
        ->check(CLI::Range(0.0001, 10.0));
    auto* driveOption = cli.add_option("--drive", drive, "Run a driver script ('-' reads standard input)");
    auto* cameraOption =
        cli.add_option("--camera-image", cameraImage, "Picture of a meal the camera shows (after any real camera)")
            ->check(CLI::ExistingFile);
    auto* socialOption =
        cli.add_option("--social-identity", socialIdentity, "E-mail of the development social login, or 'cancel'");
    auto* backendOption = cli.add_option("--backend", backend,
                                         "Address of the backend server (http://HOST:PORT), or 'local' for the one in "
                                         "this process (default: backendAddress of the settings)");
    auto* screenshotOption = cli.add_option("--screenshot", screenshot, "Write a PNG of the last frame");
    auto* framesOption =
        cli.add_option("--frames", frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);

    try {
        // Asking for help also arrives as a ParseError. exit prints the help or the error and
        // returns the matching code, 0 for help.
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& error) { return ParsedOptions{std::nullopt, cli.exit(error)}; }
    // Profile and settings have no separate "not given" state: an empty path already means the
    // default.
    if (!profile.empty()) options.profile = profile;
    if (!settings.empty()) options.settings = settings;
    // count() tells "--seed 0" from no seed at all, which the value alone could not.
    if (seedOption->count()) options.seed = seed;
    if (driveOption->count()) options.driveFile = drive;
    if (cameraOption->count()) options.cameraImage = cameraImage;
    if (socialOption->count()) options.socialIdentity = socialIdentity;
    if (screenshotOption->count()) options.screenshot = screenshot;
    if (backendOption->count()) options.backend = backend;
    if (framesOption->count()) options.frames = frames;
    return ParsedOptions{options, 0};
}

}  // namespace App
