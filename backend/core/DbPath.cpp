/*
 * Checks slash-joined database paths and takes them apart. ParsePath cuts the text at each '/' and
 * sends every segment through ValidateKey, so a path that parses holds only accepted keys, and
 * failures come back as text in the result. JoinPath and RowPath are string helpers that validate
 * nothing, so what they return is only as good as what they are given.
 */
#include "core/DbPath.h"

#include "common/Utf8.h"

namespace Core {

Status ValidateKey(std::string_view key) {
    if (key.empty()) return Status::Fail("empty key");
    if (key.size() > maxKeyBytes) { return Status::Fail("key longer than " + std::to_string(maxKeyBytes) + " bytes"); }
    // Checked first: every message below quotes the key, and its text must be valid to print.
    if (!Common::IsValidUtf8(key)) return Status::Fail("key holds bytes that are not valid UTF-8; keys are UTF-8 text");
    // The bytes are read as unsigned: UTF-8 beyond ASCII uses 0x80 and up, which a signed char
    // would turn negative and c < 0x20 would then refuse.
    for (unsigned char c : key) {
        if (c < 0x20 || c == 0x7f) return Status::Fail("key \"" + std::string(key) + "\" holds a control character");
        if (c == '.' || c == '$' || c == '#' || c == '[' || c == ']' || c == '/') {
            return Status::Fail("key \"" + std::string(key) + "\" holds '" + std::string(1, static_cast<char>(c)) +
                                "'; keys may not contain . $ # [ ] /");
        }
    }
    return Status::Success();
}

Result<std::vector<std::string>> ParsePath(std::string_view path) {
    using R = Result<std::vector<std::string>>;
    if (path.empty()) return R::Fail("empty path; give one like PlayerData/<id>");
    if (path.size() > maxPathBytes) return R::Fail("path longer than " + std::to_string(maxPathBytes) + " bytes");
    if (!Common::IsValidUtf8(path)) return R::Fail("path holds bytes that are not valid UTF-8; keys are UTF-8 text");
    std::vector<std::string> segments;
    size_t start = 0;
    while (true) {
        // For "A/b" the first pass finds slash 1 and cuts "A", then start is 2, no slash is left,
        // and "b" is the last segment. For "A/" start equals the path's size, which substr allows;
        // the segment is empty and refused.
        const size_t slash = path.find('/', start);
        const std::string_view segment =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (segment.empty()) {
            return R::Fail("path \"" + std::string(path) +
                           "\" has an empty segment (doubled, leading or trailing '/')");
        }
        if (Status key = ValidateKey(segment); !key.Ok()) {
            return R::Fail("bad path \"" + std::string(path) + "\": " + key.error);
        }
        segments.emplace_back(segment);
        // Tested after the append, so 32 segments pass and the 33rd fails.
        if (segments.size() > maxPathDepth) {
            return R::Fail("path deeper than " + std::to_string(maxPathDepth) + " segments");
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return R::Of(std::move(segments));
}

std::string JoinPath(const std::vector<std::string>& segments, size_t count) {
    std::string joined;
    // A count beyond the end joins everything; a count of 0 gives an empty string.
    for (size_t i = 0; i < count && i < segments.size(); ++i) {
        if (i > 0) joined += '/';
        joined += segments[i];
    }
    return joined;
}

std::vector<std::string> RowPath(const std::string& key) {
    const size_t slash = key.find('/');
    // Only the first '/' splits, so "A/b/c" becomes "A" and "b/c". Without one, slash is npos and
    // substr takes the whole key.
    std::vector<std::string> path{key.substr(0, slash)};
    if (slash != std::string::npos) path.push_back(key.substr(slash + 1));
    return path;
}

}  // namespace Core
