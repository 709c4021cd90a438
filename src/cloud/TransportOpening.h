#pragma once
// What a transport checks and makes before it opens: its profile folder, and the address of
// a server it reaches over HTTP.
#include <filesystem>
#include <string>

namespace Cloud {

// Makes the profile folder (nothing for an empty path); the reason it cannot, or empty.
std::string MakeProfileFolder(const std::filesystem::path& folder);

// Drops the address's trailing '/'; the reason it cannot serve (not http:// or https://),
// or empty.
std::string CheckServerAddress(std::string& address);

// Both, for a transport that reaches a server: the first reason it cannot open, or empty.
std::string PrepareServerTransport(std::string& address, const std::filesystem::path& profileFolder);

}  // namespace Cloud
