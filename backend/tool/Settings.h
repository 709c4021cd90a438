#pragma once
// Deployment settings read from settings.json, with environment overrides.
#include <filesystem>
#include <string>

#include "core/Result.h"

namespace Core {

struct ToolSettings {
    std::string houseAccountEmail;
};

// MV_HOUSE_ACCOUNT_EMAIL, when set, wins over the file.
Result<ToolSettings> ReadToolSettings(const std::filesystem::path& file);

}  // namespace Core
