#pragma once
// Values the server fills in when it writes them: {".sv": "timestamp"} (the server's time in
// milliseconds since 1970-01-01 UTC) and {".sv": {"increment": N}} (the number stored there
// plus N, or N where none is), so that writers never need to read first.
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/Result.h"

namespace Server {

bool HasServerValues(const nlohmann::ordered_json& value);

// `written` with its server values filled in against `current`, the value stored at the same
// place; the error names an unknown or malformed one.
Core::Result<nlohmann::ordered_json> ResolveServerValues(const nlohmann::ordered_json& written,
                                                         const std::optional<nlohmann::ordered_json>& current,
                                                         int64_t nowMilliseconds);

}  // namespace Server
