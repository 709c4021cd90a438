#pragma once
// Database paths: segments joined by '/', each a key the hosted database would accept.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"

namespace Core {

constexpr size_t maxKeyBytes = 768;
constexpr size_t maxPathBytes = 2048;
constexpr size_t maxPathDepth = 32;

// A key is non-empty UTF-8 text of at most maxKeyBytes, free of . $ # [ ] / and control characters.
Status ValidateKey(std::string_view key);

// Splits and validates a path; the error names the faulty segment.
Result<std::vector<std::string>> ParsePath(std::string_view path);

std::string JoinPath(const std::vector<std::string>& segments, size_t count);

// The path of a row of the tree from its key: "PlayerData/<id>" is two segments, "Version" one.
std::vector<std::string> RowPath(const std::string& key);

}  // namespace Core
