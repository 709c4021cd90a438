#pragma once
// Deployment settings of the game: config/settings.json, then environment variables, then
// the app's flags, each layer overriding the one before. Values are never logged: the
// debug password is among them.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

struct GameSettings {
    std::string MyStorageBucket;  // "gs://" + bucket + "/"
    std::string houseAccountEmail;
    std::string guestEmailDomain;
    std::string storePageLink;
    std::string debugAccountEmail;
    std::string debugAccountPassword;
    std::string backendAddress = "local";
    // The development social kit's identity: an e-mail, or "cancel" to cancel every login.
    std::optional<std::string> socialIdentity;
};

struct GameSettingsResult {
    std::optional<GameSettings> settings;
    std::string error;  // names the file or variable and what to change
    bool Ok() const { return error.empty(); }
};

// Looks up an environment variable; none when it is unset or empty.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
EnvironmentLookup SystemEnvironment();

// config/settings.json of the source tree the game was built from.
std::filesystem::path DefaultGameSettingsFile();

// The environment variable that overrides a setting ("houseAccountEmail" →
// "MV_HOUSE_ACCOUNT_EMAIL", "MyStorageBucket" → "MV_STORAGE_BUCKET"); empty for an unknown name.
std::string SettingEnvironmentName(const std::string& setting);

// `flags` maps setting names (as in the file) to values; an unknown name is an error.
// Keys of the file that name no setting are ignored.
GameSettingsResult LoadGameSettings(const std::filesystem::path& file, const std::map<std::string, std::string>& flags = {},
                                    const EnvironmentLookup& environment = SystemEnvironment());
