#pragma once
// The deployment settings file (config/settings.json), read alike by the game and the
// backend's admin tool: a JSON object of text values, each of which an environment variable
// may override. Values never appear in an error text: passwords are among them.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Common {

// Looks up an environment variable; none when it is unset or empty.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
EnvironmentLookup SystemEnvironment();

// The environment variable that overrides a setting ("houseAccountEmail" →
// "MV_HOUSE_ACCOUNT_EMAIL", "MyStorageBucket" → "MV_STORAGE_BUCKET"); empty for an unknown name.
std::string SettingEnvironmentName(std::string_view setting);

struct SettingsFileRead {
    std::map<std::string, std::string> values;  // by setting name; unset ones are absent
    std::string error;                          // names the file or the setting and what to change
    bool Ok() const { return error.empty(); }
};

// Every setting the file gives (null counts as unset; keys that name no setting are ignored),
// then the environment's values over them; an empty lookup leaves the file alone.
SettingsFileRead ReadSettingsFile(const std::filesystem::path& file,
                                  const EnvironmentLookup& environment = SystemEnvironment());

}  // namespace Common
