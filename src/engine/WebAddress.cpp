/*
 * Parses an address with libcurl anew for each question: how to show it, what scheme it has, which
 * local path it names. Each public function goes through Parse, which gives an owned handle or
 * null, and reads single components through Part. Nothing is kept between calls, and addresses put
 * into error texts pass through ShownAddress first.
 */
#include "WebAddress.h"

#include <curl/curl.h>

#include <memory>
#include <string_view>

#include <fmt/format.h>

#include "AddressText.h"

namespace Engine {

namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// Spaces are let through: local paths are often pasted unescaped.
constexpr unsigned ParseFlags = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE;

// The handle is null when allocation or parsing fails. The code is written only once parsing was
// tried, so callers set it to CURLUE_OK beforehand.
UrlHandle Parse(const std::string& address, CURLUcode* code = nullptr) {
    UrlHandle url(curl_url(), curl_url_cleanup);
    if (!url) return url;
    CURLUcode parsed = curl_url_set(url.get(), CURLUPART_URL, address.c_str(), ParseFlags);
    if (code) *code = parsed;
    if (parsed != CURLUE_OK) url.reset();
    return url;
}

// libcurl allocates the text, so it is copied and then released with curl_free. An absent
// component gives nullopt.
std::optional<std::string> Part(CURLU* url, CURLUPart part, unsigned flags = 0, CURLUcode* code = nullptr) {
    char* text = nullptr;
    CURLUcode got = curl_url_get(url, part, &text, flags);
    if (code) *code = got;
    if (got != CURLUE_OK || !text) return std::nullopt;
    std::string value(text);
    curl_free(text);
    return value;
}

}  // namespace

std::string ShownAddress(const std::string& address) {
    UrlHandle url = Parse(address);
    if (!url) return ShownAsText(address);
    // Setting a part to null removes it from the handle; the address is then rebuilt from what
    // remains.
    for (CURLUPart secret :
         {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS, CURLUPART_QUERY, CURLUPART_FRAGMENT})
        curl_url_set(url.get(), secret, nullptr, 0);
    return Part(url.get(), CURLUPART_URL).value_or(ShownAsText(address));
}

std::string AddressScheme(const std::string& address) {
    CURLUcode code = CURLUE_OK;
    UrlHandle url = Parse(address, &code);
    // The parser refuses a file:// address with a host, but knew it for one.
    if (code == CURLUE_BAD_FILE_URL) return "file";
    return url ? Part(url.get(), CURLUPART_SCHEME).value_or("") : "";
}

std::optional<std::string> LocalPathOfFileAddress(const std::string& address, std::string& error) {
    CURLUcode code = CURLUE_OK;
    UrlHandle url = Parse(address, &code);
    if (code == CURLUE_BAD_FILE_URL) {
        error = fmt::format(
            "{} names no local file (write file:///PATH or file://localhost/PATH); "
            "only local files can be read",
            ShownAddress(address));
        return std::nullopt;
    }
    // An absent scheme compares unequal to "file" too, so this one test covers both.
    if (!url || Part(url.get(), CURLUPART_SCHEME) != "file") {
        error = fmt::format("{} is not a file:// address", ShownAddress(address));
        return std::nullopt;
    }
    // A '?' or '#' in a file name must be escaped; cutting the name there would read another file.
    if (Part(url.get(), CURLUPART_QUERY) || Part(url.get(), CURLUPART_FRAGMENT)) {
        error = fmt::format("{} holds a '?' or '#'; escape them in file names as %3F and %23", ShownAddress(address));
        return std::nullopt;
    }
    // Decoding turns "/a%20b" into "/a b"; for "%0A" libcurl answers CURLUE_URLDECODE, which the
    // code tells apart from other failures.
    std::optional<std::string> path = Part(url.get(), CURLUPART_PATH, CURLU_URLDECODE, &code);
    if (code == CURLUE_URLDECODE) {
        error = fmt::format("{} holds an escaped control character", ShownAddress(address));
        return std::nullopt;
    }
    if (!path || !path->starts_with('/')) {
        error = fmt::format("{} holds no absolute file path", ShownAddress(address));
        return std::nullopt;
    }
    return path;
}

}  // namespace Engine
