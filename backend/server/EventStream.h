#pragma once
// The text of an event stream: named events with one line of JSON data each, framed as
// chunks of a chunked HTTP body.
#include <optional>
#include <string>
#include <string_view>

namespace Server {

std::string EventText(std::string_view name, std::string_view data);

// The first event of a database stream: the whole value at the path ("null" when absent).
std::string PutEvent(const std::optional<std::string>& value);

// One change of the value: a "patch" of the changed top-level children (removed ones as
// null) when an object stays an object, else a "put" of the whole new value.
std::string ChangeEvent(const std::optional<std::string>& before, const std::optional<std::string>& after);

std::string Chunk(std::string_view data);
inline constexpr std::string_view lastChunk = "0\r\n\r\n";

}  // namespace Server
