/*
 * Creates folders with an owner-only mode and narrows the mode of existing ones, reporting failure
 * in the first case and passing over other users' folders in the second.
 */
#include "common/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Common {

bool MakePrivateFolder(const std::filesystem::path& folder, std::error_code& error) {
    error.clear();
    if (std::filesystem::is_directory(folder, error)) return true;
    error.clear();
    const std::filesystem::path parent = folder.parent_path();
    if (!parent.empty()) {
        std::filesystem::create_directories(parent, error);
        if (error) return false;
    }
    // The mode goes in with the creation, leaving no gap before a later chmod; EEXIST passes
    // because another process may have made the folder meanwhile.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = std::error_code(errno, std::generic_category());
        return false;
    }
    if (!std::filesystem::is_directory(folder, error)) {
        if (!error) error = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return true;
}

void TightenFolder(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return;
    // 07700 keeps the owner's and the special bits: 0755 becomes 0700.
    if ((info.st_mode & 077) != 0) ::chmod(folder.c_str(), info.st_mode & 07700);
}

}  // namespace Common
