/*
 * Turns the settings file into the two values the tool uses. A missing key is no error and leaves
 * its field empty, so the caller decides what that means.
 */
#include "tool/Settings.h"

#include "common/SettingsFile.h"

namespace Core {

Result<ToolSettings> ReadToolSettings(const std::filesystem::path& file) {
    using R = Result<ToolSettings>;
    Common::SettingsFileRead read = Common::ReadSettingsFile(file);
    if (!read.Ok()) return R::Fail(read.error);
    ToolSettings settings;
    if (auto email = read.values.find("houseAccountEmail"); email != read.values.end())
        settings.houseAccountEmail = email->second;
    if (auto bucket = read.values.find("MyStorageBucket"); bucket != read.values.end())
        settings.storageBucket = bucket->second;
    if (settings.storageBucket.starts_with("gs://")) settings.storageBucket.erase(0, 5);
    while (settings.storageBucket.ends_with('/')) settings.storageBucket.pop_back();
    return R::Of(std::move(settings));
}

}  // namespace Core
