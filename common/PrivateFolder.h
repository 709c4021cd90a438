#pragma once
// Folders that hold a player's or a server's secrets (the profile, the backend's bucket):
// made readable by their owner only.
#include <filesystem>
#include <system_error>

namespace Common {

// Makes `folder` with its missing parents; the folder itself, when made here, gets mode
// 0700 (the parents the usual mode). An existing folder is left as it is. False, with
// `error` set, when the folder cannot be made or a file stands in its place.
bool MakePrivateFolder(const std::filesystem::path& folder, std::error_code& error);

// Takes group and other access away from a folder of the current user's.
void TightenFolder(const std::filesystem::path& folder);

}  // namespace Common
