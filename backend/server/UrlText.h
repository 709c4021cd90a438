#pragma once
// Percent-decoding of request targets, query strings and form bodies.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Server {

// Absent when an escape is broken. `plusIsSpace` for query strings and form bodies.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);

// "a=1&b=%20" into pairs; absent when an escape is broken.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseQuery(std::string_view text);

}  // namespace Server
