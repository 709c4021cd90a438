/*
 * Builds the settings in layers: Common::ReadSettingsFile takes the file and the environment
 * lookup, the flags are then written over its values, and Check judges the finished object once.
 * Names from both sources reach their members through one table of setters. The first problem
 * found ends the load, so a result holds either settings or an error text, not both.
 */
#include "cloud/GameSettings.h"

#include <array>

#include "common/DataFolder.h"

namespace {

struct SettingField {
    const char* name;
    void (*set)(GameSettings&, std::string);
};

// The size is written out, so a new setting needs a new row and a raised count; a count above the
// number of rows would leave entries with a null name for FindField to compare against.
constexpr std::array<SettingField, 9> fields{{
    {"MyStorageBucket", [](GameSettings& s, std::string v) { s.MyStorageBucket = std::move(v); }},
    {"houseAccountEmail", [](GameSettings& s, std::string v) { s.houseAccountEmail = std::move(v); }},
    {"guestEmailDomain", [](GameSettings& s, std::string v) { s.guestEmailDomain = std::move(v); }},
    {"storePageLink", [](GameSettings& s, std::string v) { s.storePageLink = std::move(v); }},
    {"debugAccountEmail", [](GameSettings& s, std::string v) { s.debugAccountEmail = std::move(v); }},
    {"debugAccountPassword", [](GameSettings& s, std::string v) { s.debugAccountPassword = std::move(v); }},
    {"backendAddress", [](GameSettings& s, std::string v) { s.backendAddress = std::move(v); }},
    {"socialIdentity", [](GameSettings& s, std::string v) { s.socialIdentity = std::move(v); }},
    {"debugKeys", [](GameSettings& s, std::string v) { s.debugKeys = std::move(v); }},
}};

const SettingField* FindField(const std::string& name) {
    for (const SettingField& field : fields)
        if (name == field.name) return &field;
    return nullptr;
}

// Checks the values whose form the game relies on; the message says where to fix it.
std::string Check(const GameSettings& settings) {
    const std::string& bucket = settings.MyStorageBucket;
    if (!bucket.empty() && (!bucket.starts_with("gs://") || !bucket.ends_with("/") || bucket.size() <= 6)) {
        return "MyStorageBucket must have the form gs://BUCKET/ (settings.json, MV_STORAGE_BUCKET)";
    }
    // An unset identity passes, but one set to empty text fails, since it has no '@'.
    if (settings.socialIdentity && *settings.socialIdentity != "cancel" &&
        settings.socialIdentity->find('@') == std::string::npos) {
        return "socialIdentity must be an e-mail or \"cancel\" (settings.json, MV_SOCIAL_IDENTITY, --social-identity)";
    }
    if (settings.debugKeys != "true" && settings.debugKeys != "false") {
        return "debugKeys must be \"true\" or \"false\" (settings.json, MV_DEBUG_KEYS)";
    }
    if (settings.backendAddress.empty()) {
        return "backendAddress must not be empty; use \"local\" for the backend in this process";
    }
    return {};
}

}  // namespace

std::filesystem::path DefaultGameSettingsFile() { return Common::FindDataFolder("config").folder / "settings.json"; }

GameSettingsResult LoadGameSettings(const std::filesystem::path& file, const std::map<std::string, std::string>& flags,
                                    const EnvironmentLookup& environment) {
    GameSettingsResult result;
    // Returns a copy of result whose settings are still empty, as they are filled in after the
    // last check.
    auto fail = [&](std::string error) {
        result.error = std::move(error);
        return result;
    };
    Common::SettingsFileRead read = Common::ReadSettingsFile(file, environment);
    if (!read.Ok()) return fail(std::move(read.error));

    GameSettings settings;
    for (auto& [name, value] : read.values)
        if (const SettingField* field = FindField(name)) field->set(settings, std::move(value));
    for (const auto& [name, value] : flags) {
        // A null field is passed over for the file above but is an error here, so a mistyped flag
        // stops the load.
        const SettingField* field = FindField(name);
        if (!field) return fail("there is no setting named " + name);
        field->set(settings, value);
    }
    // Runs after both layers, so a flag can replace a bad value from the file: debugKeys "yes"
    // there and "true" in the flags loads.
    if (std::string problem = Check(settings); !problem.empty()) return fail(std::move(problem));
    result.settings = std::move(settings);
    return result;
}
