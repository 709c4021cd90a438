#pragma once
// Internal: the JSON values the tree stores, with the hosted database's rules for them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Result.h"

namespace Core {

using Json = nlohmann::ordered_json;

constexpr size_t maxValueBytes = 16 * 1024 * 1024;

// Parses a value given by a client: bounded size and nesting, every object key valid.
Result<Json> ParseValue(std::string_view text, size_t depthAvailable);

// Drops nulls, empty objects and empty arrays at every depth. An array keeps its indexes:
// a dropped element before a kept one stays as null, as the hosted database returns it.
// Returns true when the value itself is now empty (nothing to store).
bool Prune(Json& value);

// The node under root at segments[from..]; objects by key, arrays by decimal index.
const Json* Find(const Json& root, const std::vector<std::string>& segments, size_t from);

// Replaces (or removes, when value is empty) the node at segments[from..] of root,
// making objects along the way; then prunes root.
void Place(Json& root, const std::vector<std::string>& segments, size_t from, std::optional<Json> value);

}  // namespace Core
