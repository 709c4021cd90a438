/*
 * Reads a fixed set of text settings from a JSON file, then lays environment values over them. One
 * table drives the search for a variable's name, the pass over the file and the pass over the
 * environment, so a setting has to be listed there to be seen at all. The environment is reached
 * through a function the caller passes, so the same reading works with a substitute or with none.
 */
#include "common/SettingsFile.h"

#include <array>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

namespace Common {

namespace {

struct Setting {
    const char* name;
    const char* environment;
};

constexpr std::array<Setting, 9> settings{{
    {"MyStorageBucket", "MV_STORAGE_BUCKET"},
    {"houseAccountEmail", "MV_HOUSE_ACCOUNT_EMAIL"},
    {"guestEmailDomain", "MV_GUEST_EMAIL_DOMAIN"},
    {"storePageLink", "MV_STORE_PAGE_LINK"},
    {"debugAccountEmail", "MV_DEBUG_ACCOUNT_EMAIL"},
    {"debugAccountPassword", "MV_DEBUG_ACCOUNT_PASSWORD"},
    {"backendAddress", "MV_BACKEND_ADDRESS"},
    {"socialIdentity", "MV_SOCIAL_IDENTITY"},
    {"debugKeys", "MV_DEBUG_KEYS"},
}};

}  // namespace

EnvironmentLookup SystemEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        // An empty variable counts as unset, so the environment can replace a setting but not
        // blank it.
        if (!value || !*value) return std::nullopt;
        return std::string(value);
    };
}

std::string SettingEnvironmentName(std::string_view setting) {
    for (const Setting& known : settings)
        if (setting == known.name) return known.environment;
    return "";
}

SettingsFileRead ReadSettingsFile(const std::filesystem::path& file, const EnvironmentLookup& environment) {
    SettingsFileRead read;
    // Drops what was gathered so far, so a failed read carries no values.
    auto fail = [&](std::string error) {
        read.values.clear();
        read.error = std::move(error);
        return read;
    };
    std::ifstream in(file);
    if (!in) return fail("cannot read the settings file " + file.string() + "; give one with --settings FILE");
    // With exceptions off, a syntax error gives a discarded value, which the object check turns
    // away.
    const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object()) return fail("the settings file " + file.string() + " is not a JSON object");

    for (const Setting& setting : settings) {
        const auto found = json.find(setting.name);
        if (found == json.end() || found->is_null()) continue;
        // A wrong type ends the read before the environment is consulted.
        if (!found->is_string()) return fail(std::string(setting.name) + " in " + file.string() + " must be a string");
        read.values[setting.name] = found->get<std::string>();
    }
    if (environment) {
        for (const Setting& setting : settings)
            if (std::optional<std::string> value = environment(setting.environment))
                read.values[setting.name] = std::move(*value);
    }
    return read;
}

}  // namespace Common
