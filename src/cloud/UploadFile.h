#pragma once
// The bytes of a local file a transport uploads to the file bucket.
#include <cstddef>
#include <optional>
#include <string>

namespace Cloud {

inline constexpr size_t maxUploadBytes = 10 * 1024 * 1024;

// localFile: a path, or a "file://" address. None, with `error` set, when the file cannot
// be read or is larger than the bucket takes.
std::optional<std::string> ReadUploadFile(const std::string& localFile, std::string& error);

}  // namespace Cloud
