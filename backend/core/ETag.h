#pragma once
// Entity tags of database values: a digest of the value's JSON text, so the same value
// always has the same tag and a conditional write can tell whether it changed.
#include <optional>
#include <string>
#include <string_view>

namespace Core {

// The error a conditional write returns when the value has changed since its tag was read.
inline constexpr const char* etagMismatch = "the value has changed since its ETag was read; read it again";

// Absent values (nothing stored) have a tag too, so "write only if still empty" works: this
// one, as the hosted database names it.
inline constexpr const char* absentETag = "null_etag";
std::string ETagOf(const std::optional<std::string>& json);
// The tag of a value that is there, from its JSON text.
std::string ETagOfText(std::string_view json);

}  // namespace Core
