#pragma once
// Deployment settings of the game: config/settings.json, then environment variables, then
// the app's flags, each layer overriding the one before. Values are never logged: the
// debug password is among them.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "common/SettingsFile.h"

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
    // "true" lets testers use the debug keys; a release's settings leave it "false".
    std::string debugKeys = "false";
    bool DebugKeysEnabled() const { return debugKeys == "true"; }
};

struct GameSettingsResult {
    std::optional<GameSettings> settings;
    std::string error;  // names the file or variable and what to change
    bool Ok() const { return error.empty(); }
};

using Common::EnvironmentLookup;
using Common::SettingEnvironmentName;
using Common::SystemEnvironment;

// settings.json in the config folder of the installed game, or of the checkout it was built in.
std::filesystem::path DefaultGameSettingsFile();

// `flags` maps setting names (as in the file) to values; an unknown name is an error.
// Keys of the file that name no setting are ignored.
GameSettingsResult LoadGameSettings(const std::filesystem::path& file,
                                    const std::map<std::string, std::string>& flags = {},
                                    const EnvironmentLookup& environment = SystemEnvironment());
