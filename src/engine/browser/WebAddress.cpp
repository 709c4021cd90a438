// Web addresses where there is no libcurl (the browser build): read here by the same rules
// the host's libcurl applies to what the engine asks of it (a scheme, then "//" and an
// authority, or a file: path; control characters refused), so that both builds check and
// show addresses alike. The browser's own requests then parse them once more.
#include "engine/WebAddress.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include <fmt/format.h>

#include "engine/AddressText.h"

namespace Engine {

namespace {

struct Parts {
    std::string scheme;      // lower case
    bool authority = false;  // "//" came after the colon
    std::string host;        // with its port, without user info
    std::string path;        // still escaped
    bool queryOrFragment = false;
};

bool SchemeCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }

std::optional<Parts> Parse(std::string_view address) {
    if (std::any_of(address.begin(), address.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return std::nullopt;
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(address[0])) ||
        !std::all_of(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(colon), SchemeCharacter))
        return std::nullopt;
    Parts parts;
    parts.scheme = std::string(address.substr(0, colon));
    std::transform(parts.scheme.begin(), parts.scheme.end(), parts.scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string_view rest = address.substr(colon + 1);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const size_t end = std::min(rest.find_first_of("/?#"), rest.size());
        std::string_view authority = rest.substr(0, end);
        if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
        parts.authority = true;
        parts.host = std::string(authority);
        rest.remove_prefix(end);
    } else if (parts.scheme != "file") {
        return std::nullopt;  // only file: goes without an authority
    }
    const size_t cut = std::min(rest.find_first_of("?#"), rest.size());
    parts.path = std::string(rest.substr(0, cut));
    parts.queryOrFragment = cut < rest.size();
    return parts;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent escapes decoded (a '%' that starts none stays as typed); none when one stands for
// a control character.
std::optional<std::string> Decoded(const std::string& escaped) {
    std::string out;
    for (size_t i = 0; i < escaped.size(); ++i) {
        char c = escaped[i];
        if (c == '%' && i + 2 < escaped.size()) {
            const int high = HexDigit(escaped[i + 1]);
            const int low = HexDigit(escaped[i + 2]);
            if (high >= 0 && low >= 0) {
                c = static_cast<char>(high * 16 + low);
                i += 2;
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace

std::string ShownAddress(const std::string& address) {
    const std::optional<Parts> parts = Parse(address);
    if (!parts || !parts->authority) return ShownAsText(address);
    const std::string path = parts->path.empty() && parts->scheme != "file" ? "/" : parts->path;
    return ShownAsText(parts->scheme + "://" + parts->host + path);
}

std::string AddressScheme(const std::string& address) {
    const std::optional<Parts> parts = Parse(address);
    return parts ? parts->scheme : "";
}

std::optional<std::string> LocalPathOfFileAddress(const std::string& address, std::string& error) {
    const std::optional<Parts> parts = Parse(address);
    if (!parts || parts->scheme != "file") {
        error = fmt::format("{} is not a file:// address", ShownAddress(address));
        return std::nullopt;
    }
    if (parts->authority && ((!parts->host.empty() && parts->host != "localhost") || parts->path.empty())) {
        error = fmt::format(
            "{} names no local file (write file:///PATH or file://localhost/PATH); "
            "only local files can be read",
            ShownAddress(address));
        return std::nullopt;
    }
    // A '?' or '#' in a file name must be escaped; cutting the name there would read another file.
    if (parts->queryOrFragment) {
        error = fmt::format("{} holds a '?' or '#'; escape them in file names as %3F and %23", ShownAddress(address));
        return std::nullopt;
    }
    std::optional<std::string> path = Decoded(parts->path);
    if (!path) {
        error = fmt::format("{} holds an escaped control character", ShownAddress(address));
        return std::nullopt;
    }
    if (!path->starts_with('/')) {
        error = fmt::format("{} holds no absolute file path", ShownAddress(address));
        return std::nullopt;
    }
    return path;
}

}  // namespace Engine
