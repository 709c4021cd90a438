/*
 * Finds a named data folder, first in the installed tree located from the program's path, then in
 * the source checkout. The one-argument overload works out both places from the running process
 * and passes them to the other, which does the search. The result holds either the folder or an
 * error that names the places tried.
 */
#include "common/DataFolder.h"

#include <cstdlib>
#include <system_error>

namespace Common {

namespace {

bool IsFolder(const std::filesystem::path& path) {
    // With an error_code, a path that cannot be examined gives false instead of an exception.
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

}  // namespace

DataFolderLookup FindDataFolder(std::string_view name, const std::filesystem::path& program,
                                const std::optional<std::filesystem::path>& checkout) {
    DataFolderLookup lookup;
    std::filesystem::path installed;
    if (!program.empty()) {
        // Normalising works on the text alone: "/opt/app/bin/../share/x" becomes
        // "/opt/app/share/x".
        installed = (program.parent_path() / MV_INSTALLED_DATA_DIR / name).lexically_normal();
        if (IsFolder(installed)) {
            lookup.folder = installed;
            return lookup;
        }
    }
    if (checkout && IsFolder(*checkout / name)) {
        lookup.folder = *checkout / name;
        return lookup;
    }
    std::string looked = installed.empty() ? std::string("an installed tree (the program's own path is unknown)")
                                           : installed.string() + " (beside the program)";
    looked += checkout ? " or " + (*checkout / name).string() + " (the checkout it was built from)"
                       : " (MV_IGNORE_CHECKOUT leaves the checkout out)";
    lookup.error = "cannot find the folder \"" + std::string(name) + "\" in " + looked +
                   "; install the program with cmake --install, or run it from its build folder";
    return lookup;
}

DataFolderLookup FindDataFolder(std::string_view name) {
    std::error_code error;
    // On Linux this link names the running executable. If it cannot be read, the empty path passed
    // below skips the installed tree.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const char* ignore = std::getenv("MV_IGNORE_CHECKOUT");
    std::optional<std::filesystem::path> checkout;
    // An empty variable counts as unset, while any other value, even "0", leaves the checkout out.
    if (!ignore || !*ignore) checkout = std::filesystem::path(MV_CHECKOUT_DIR);
    return FindDataFolder(name, error ? std::filesystem::path() : program, checkout);
}

}  // namespace Common
