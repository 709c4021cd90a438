#pragma once
// The store a core opens: PostgreSQL when a URL is given, else the SQLite file.
#include <memory>
#include <string>

#include "core/Store.h"

namespace Core {

Result<std::unique_ptr<Store>> OpenStore(const std::string& databaseFile, const std::string& postgresUrl);

}  // namespace Core
