#pragma once
// Text that is no address, as an error line may show it: without what could be a query, a
// fragment or user info, and without control characters. Internal to the engine's
// WebAddress implementations.
#include <string>
#include <string_view>

namespace Engine {

inline std::string ShownAsText(std::string_view text) {
    text = text.substr(0, text.find_first_of("?#"));
    if (auto at = text.rfind('@'); at != std::string_view::npos) text.remove_prefix(at + 1);
    std::string out(text);
    for (auto& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

}  // namespace Engine
