#pragma once
// Deployment settings read from settings.json, with environment overrides.
#include <filesystem>
#include <string>

#include "core/Result.h"

namespace Core {

struct ToolSettings {
    std::string houseAccountEmail;
    std::string storageBucket;  // MyStorageBucket without "gs://" and the trailing '/'
};

// MV_HOUSE_ACCOUNT_EMAIL and MV_STORAGE_BUCKET, when set, win over the file.
Result<ToolSettings> ReadToolSettings(const std::filesystem::path& file);

}  // namespace Core
