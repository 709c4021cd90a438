#include "tool/Settings.h"

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

namespace Core {

Result<ToolSettings> ReadToolSettings(const std::filesystem::path& file) {
    using R = Result<ToolSettings>;
    ToolSettings settings;
    std::ifstream in(file);
    if (!in) return R::Fail("cannot read the settings file " + file.string() + "; give one with --settings FILE");
    const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_object()) return R::Fail("settings file " + file.string() + " is not a JSON object");
    if (const auto email = json.find("houseAccountEmail"); email != json.end()) {
        if (!email->is_string()) return R::Fail("houseAccountEmail in " + file.string() + " must be a string");
        settings.houseAccountEmail = email->get<std::string>();
    }
    if (const auto bucket = json.find("MyStorageBucket"); bucket != json.end()) {
        if (!bucket->is_string()) return R::Fail("MyStorageBucket in " + file.string() + " must be a string");
        settings.storageBucket = bucket->get<std::string>();
    }
    if (const char* overridden = std::getenv("MV_STORAGE_BUCKET"); overridden && *overridden) {
        settings.storageBucket = overridden;
    }
    if (settings.storageBucket.starts_with("gs://")) settings.storageBucket.erase(0, 5);
    while (settings.storageBucket.ends_with('/')) settings.storageBucket.pop_back();
    if (const char* overridden = std::getenv("MV_HOUSE_ACCOUNT_EMAIL"); overridden && *overridden) {
        settings.houseAccountEmail = overridden;
    }
    return R::Of(std::move(settings));
}

}  // namespace Core
