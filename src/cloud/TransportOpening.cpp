/*
 * Checks made before a transport opens, each reporting failure as a message and success as an
 * empty string.
 */
#include "cloud/TransportOpening.h"

#include <system_error>

namespace Cloud {

// The error code decides, not the return value, which is also false when the folder already
// exists.
std::string MakeProfileFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return "";
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (!made) return "";
    return "cannot make the profile folder " + folder.string() + ": " + made.message();
}

std::string CheckServerAddress(std::string& address) {
    while (address.ends_with('/')) address.pop_back();
    if (address.starts_with("http://") || address.starts_with("https://")) return "";
    return "the backend address must start with http:// or https:// (got \"" + address + "\")";
}

std::string PrepareServerTransport(std::string& address, const std::filesystem::path& profileFolder) {
    std::string refused = CheckServerAddress(address);
    // A refused address returns before any folder is made on disk.
    return refused.empty() ? MakeProfileFolder(profileFolder) : refused;
}

}  // namespace Cloud
