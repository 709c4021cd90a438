// Web addresses in the browser, read by the browser's own URL parser: the one its fetch
// connects with.
#include "engine/WebAddress.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace Engine {

namespace {

// The address's parts as JSON, or "null" when the parser refuses it. The text comes back in
// memory from malloc, which the caller frees.
// clang-format off
EM_JS(char*, MvParseAddress, (const char* text), {
    let parts = null;
    try {
        const url = new URL(UTF8ToString(text));
        const shown = new URL(url.href);
        shown.username = "";
        shown.password = "";
        shown.search = "";
        shown.hash = "";
        parts = {
            scheme: url.protocol.replace(/:$/, "").toLowerCase(),
            host: url.hostname,
            pathname: url.pathname,
            // "?" or "#" alone leave search and hash empty, yet still cut a file name.
            queryOrFragment: url.search !== "" || url.hash !== "" || /[?#]/.test(url.href),
            shown: shown.href,
        };
    } catch (e) {
        parts = null;
    }
    const json = JSON.stringify(parts);
    const size = lengthBytesUTF8(json) + 1;
    const out = _malloc(size);
    stringToUTF8(json, out, size);
    return out;
});
// clang-format on

struct Parts {
    std::string scheme;
    std::string host;
    std::string pathname;
    bool queryOrFragment = false;
    std::string shown;
};

std::optional<Parts> Parse(const std::string& address) {
    std::unique_ptr<char, decltype(&std::free)> text(MvParseAddress(address.c_str()), std::free);
    if (!text) return std::nullopt;
    const nlohmann::json json = nlohmann::json::parse(text.get(), nullptr, false);
    if (!json.is_object()) return std::nullopt;
    Parts parts;
    parts.scheme = json.value("scheme", "");
    parts.host = json.value("host", "");
    parts.pathname = json.value("pathname", "");
    parts.queryOrFragment = json.value("queryOrFragment", false);
    parts.shown = json.value("shown", "");
    return parts;
}

// Text that is no address still leaves out what could be a query, a fragment or user info.
std::string ShownAsText(std::string_view text) {
    text = text.substr(0, text.find_first_of("?#"));
    if (auto at = text.rfind('@'); at != std::string_view::npos) text.remove_prefix(at + 1);
    std::string out(text);
    for (auto& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent escapes decoded; none when one is broken or stands for a control character.
std::optional<std::string> Decoded(const std::string& escaped) {
    std::string out;
    for (size_t i = 0; i < escaped.size(); ++i) {
        char c = escaped[i];
        if (c == '%') {
            if (i + 2 >= escaped.size()) return std::nullopt;
            const int high = HexDigit(escaped[i + 1]);
            const int low = HexDigit(escaped[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
        out += c;
    }
    return out;
}

}  // namespace

std::string ShownAddress(const std::string& address) {
    const std::optional<Parts> parts = Parse(address);
    if (!parts || parts->shown.empty()) return ShownAsText(address);
    return ShownAsText(parts->shown);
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
    if (!parts->host.empty() && parts->host != "localhost") {
        error = fmt::format("{} names no local file (write file:///PATH or file://localhost/PATH); "
                            "only local files can be read",
                            ShownAddress(address));
        return std::nullopt;
    }
    // A '?' or '#' in a file name must be escaped; cutting the name there would read another file.
    if (parts->queryOrFragment) {
        error = fmt::format("{} holds a '?' or '#'; escape them in file names as %3F and %23", ShownAddress(address));
        return std::nullopt;
    }
    std::optional<std::string> path = Decoded(parts->pathname);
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
