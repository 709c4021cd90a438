#pragma once
// Whole-file replacement that a crash cannot tear: the bytes go to a new file beside the
// target, reach the disk, take the target's name, and the folder's entry is synced too, so
// after a crash either the old file or the new one is there, never a part of one.
#include <filesystem>
#include <string>
#include <string_view>

namespace Common {

struct AtomicWriteOptions {
    unsigned mode = 0600;  // permissions of the new file
    // Refuse to replace an existing file (the target is created, or the call fails).
    bool exclusive = false;
};

// True on success; otherwise `error` says what failed, and the target is unchanged.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, std::string& error,
                         AtomicWriteOptions options = {});

// Makes a rename or a new entry in `folder` durable; false (errno set) when it cannot.
bool SyncFolder(const std::filesystem::path& folder);

}  // namespace Common
