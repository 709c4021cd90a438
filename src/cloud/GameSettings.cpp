#include "cloud/GameSettings.h"

#include <array>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

namespace {

struct SettingField {
    const char* name;
    const char* environment;
    void (*set)(GameSettings&, std::string);
};

constexpr std::array<SettingField, 8> fields{{
    {"MyStorageBucket", "MV_STORAGE_BUCKET", [](GameSettings& s, std::string v) { s.MyStorageBucket = std::move(v); }},
    {"houseAccountEmail", "MV_HOUSE_ACCOUNT_EMAIL",
     [](GameSettings& s, std::string v) { s.houseAccountEmail = std::move(v); }},
    {"guestEmailDomain", "MV_GUEST_EMAIL_DOMAIN",
     [](GameSettings& s, std::string v) { s.guestEmailDomain = std::move(v); }},
    {"storePageLink", "MV_STORE_PAGE_LINK", [](GameSettings& s, std::string v) { s.storePageLink = std::move(v); }},
    {"debugAccountEmail", "MV_DEBUG_ACCOUNT_EMAIL",
     [](GameSettings& s, std::string v) { s.debugAccountEmail = std::move(v); }},
    {"debugAccountPassword", "MV_DEBUG_ACCOUNT_PASSWORD",
     [](GameSettings& s, std::string v) { s.debugAccountPassword = std::move(v); }},
    {"backendAddress", "MV_BACKEND_ADDRESS", [](GameSettings& s, std::string v) { s.backendAddress = std::move(v); }},
    {"socialIdentity", "MV_SOCIAL_IDENTITY", [](GameSettings& s, std::string v) { s.socialIdentity = std::move(v); }},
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
    if (settings.socialIdentity && *settings.socialIdentity != "cancel" &&
        settings.socialIdentity->find('@') == std::string::npos) {
        return "socialIdentity must be an e-mail or \"cancel\" (settings.json, MV_SOCIAL_IDENTITY, --social-identity)";
    }
    if (settings.backendAddress.empty()) {
        return "backendAddress must not be empty; use \"local\" for the backend in this process";
    }
    return {};
}

}  // namespace

EnvironmentLookup SystemEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value || !*value) return std::nullopt;
        return std::string(value);
    };
}

std::filesystem::path DefaultGameSettingsFile() { return MV_GAME_SETTINGS_FILE; }

std::string SettingEnvironmentName(const std::string& setting) {
    const SettingField* field = FindField(setting);
    return field ? field->environment : "";
}

GameSettingsResult LoadGameSettings(const std::filesystem::path& file, const std::map<std::string, std::string>& flags,
                                    const EnvironmentLookup& environment) {
    GameSettingsResult result;
    auto fail = [&](std::string error) {
        result.error = std::move(error);
        return result;
    };
    std::ifstream in(file);
    if (!in) return fail("cannot read the settings file " + file.string() + "; give one with --settings FILE");
    const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object()) return fail("the settings file " + file.string() + " is not a JSON object");

    GameSettings settings;
    for (const SettingField& field : fields) {
        const auto found = json.find(field.name);
        if (found == json.end() || found->is_null()) continue;
        if (!found->is_string()) {
            return fail(std::string(field.name) + " in " + file.string() + " must be a string");
        }
        field.set(settings, found->get<std::string>());
    }
    if (environment) {
        for (const SettingField& field : fields)
            if (std::optional<std::string> value = environment(field.environment)) field.set(settings, std::move(*value));
    }
    for (const auto& [name, value] : flags) {
        const SettingField* field = FindField(name);
        if (!field) return fail("there is no setting named " + name);
        field->set(settings, value);
    }
    if (std::string problem = Check(settings); !problem.empty()) return fail(std::move(problem));
    result.settings = std::move(settings);
    return result;
}
