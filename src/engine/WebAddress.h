#pragma once
// Web addresses as the engine reads them, through libcurl's URL parser, so that what is
// checked here is what a transfer later connects to.
#include <optional>
#include <string>

namespace Engine {

// The address as it may appear in an error text or a log line: without user info, query or
// fragment, which for storage download links carry access tokens, and without control
// characters, which would forge extra lines.
std::string ShownAddress(const std::string& address);

// The scheme in lower case ("https"); empty when the text is no absolute address. A
// file:// address the parser refuses (one naming a host) still counts as "file".
std::string AddressScheme(const std::string& address);

// The local path of a file:// address: percent escapes decoded, host empty or "localhost".
std::optional<std::string> LocalPathOfFileAddress(const std::string& address, std::string& error);

}  // namespace Engine
