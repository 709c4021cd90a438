/*
 * Decodes percent escapes and splits query strings into decoded pairs. ParseQuery cuts the raw
 * text at & and = first and decodes the pieces afterwards, so an escaped %26 or %3D stays part of
 * its key or value.
 */
#include "server/UrlText.h"

namespace Server {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plusIsSpace) {
            out += ' ';
        } else if (c == '%') {
            // Both digits must lie inside the text: for "%4" the size is 2, so 0 + 2 >= 2 holds
            // and decoding fails.
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            // %2F gives 2 * 16 + 15 = 47, a slash.
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::vector<std::pair<std::string, std::string>>> ParseQuery(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!text.empty()) {
        const size_t amp = text.find('&');
        const std::string_view part = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        // Skips the empty part in "a=1&&b=2" and after a trailing &.
        if (part.empty()) continue;
        const size_t eq = part.find('=');
        std::optional<std::string> key = PercentDecode(part.substr(0, eq), true);
        // The first = splits, so "a=b=c" gives a and b=c; a part without = is a key with an empty
        // value.
        std::optional<std::string> value =
            PercentDecode(eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1), true);
        if (!key || !value) return std::nullopt;
        pairs.emplace_back(std::move(*key), std::move(*value));
    }
    return pairs;
}

}  // namespace Server
