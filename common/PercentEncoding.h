#pragma once
// Percent-encoding for a URL's path segments and query values: everything but the unreserved
// characters (ASCII letters, digits, - . _ ~) as %XX.
#include <string>
#include <string_view>

namespace Common {

std::string PercentEncoded(std::string_view text);

}  // namespace Common
