/*
 * Splits a multipart/related body into its metadata text and its bytes. The boundary comes from
 * BoundaryOf, or in one case from the body's first line, and the loop then walks from delimiter to
 * delimiter, collecting views into the body. The contents are copied only into the final result,
 * and each failure sets the error text before returning nothing.
 */
#include "server/MultipartBody.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace Server {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Nothing comes back for another media type, for a missing boundary, or for one that is empty or
// over 70 characters.
std::optional<std::string> BoundaryOf(std::string_view contentType) {
    const size_t semicolon = contentType.find(';');
    if (Lower(Trim(contentType.substr(0, semicolon))) != "multipart/related") return std::nullopt;
    std::string_view params =
        semicolon == std::string_view::npos ? std::string_view() : contentType.substr(semicolon + 1);
    while (!params.empty()) {
        const size_t next = params.find(';');
        std::string_view param = Trim(params.substr(0, next));
        params = next == std::string_view::npos ? std::string_view() : params.substr(next + 1);
        // Splits at the first equals sign, so "boundary=a=b" gives "a=b".
        const size_t equals = param.find('=');
        if (equals == std::string_view::npos || Lower(Trim(param.substr(0, equals))) != "boundary") continue;
        std::string_view value = Trim(param.substr(equals + 1));
        // The size test keeps a lone quote from counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (value.empty() || value.size() > 70) return std::nullopt;
        return std::string(value);
    }
    return std::nullopt;
}

// The content points into the request body, so a part must not outlive it.
struct Part {
    std::string contentType;
    std::string_view content;
};

}  // namespace

std::optional<MultipartUpload> ParseMultipartUpload(std::string_view contentType, std::string_view body,
                                                    std::string& error) {
    std::optional<std::string> boundary = BoundaryOf(contentType);
    // Marked multipart by the upload protocol alone, the body's first line names its boundary.
    if (!boundary && !Lower(contentType).starts_with("multipart/") && body.starts_with("--")) {
        const size_t lineEnd = body.find("\r\n");
        // For a first line "--abc" the line ends at 5 and the boundary is the 3 characters from 2;
        // 72 is the two dashes plus the 70 that BoundaryOf allows.
        if (lineEnd != std::string_view::npos && lineEnd > 2 && lineEnd <= 72)
            boundary = std::string(body.substr(2, lineEnd - 2));
    }
    if (!boundary) {
        error = "a multipart upload needs Content-Type: multipart/related; boundary=...";
        return std::nullopt;
    }
    const std::string opening = "--" + *boundary;
    // The line break before a boundary belongs to the delimiter, so it is left out of the content,
    // and the same dashes in mid-line do not end a part.
    const std::string delimiter = "\r\n" + opening;
    if (!body.starts_with(opening)) {
        error = "the multipart body does not start with its boundary";
        return std::nullopt;
    }
    std::vector<Part> parts;
    // At the top of each round this stands just past a boundary.
    size_t at = opening.size();
    while (true) {
        const std::string_view after = body.substr(at);
        if (after.starts_with("--")) break;  // the closing delimiter
        if (!after.starts_with("\r\n")) {
            error = "the multipart body is malformed after a boundary";
            return std::nullopt;
        }
        at += 2;
        const size_t headersEnd = body.find("\r\n\r\n", at);
        const size_t end = body.find(delimiter, at);
        if (end == std::string_view::npos || (headersEnd != std::string_view::npos && headersEnd > end) ||
            (headersEnd == std::string_view::npos && body.substr(at, 2) != "\r\n")) {
            error = "the multipart body is cut off (a part without its end)";
            return std::nullopt;
        }
        Part part;
        // A part may have no headers at all: a blank line right away.
        const size_t contentStart = body.substr(at, 2) == "\r\n" ? at + 2 : headersEnd + 4;
        // When the blank line after the headers is also the line break of the delimiter, content
        // would start 2 past the end and the subtraction below would wrap around. Empty content,
        // where the two are equal, passes.
        if (contentStart > end) {
            error = "the multipart body is malformed (a part's header runs into its boundary)";
            return std::nullopt;
        }
        std::string_view headers = contentStart == at + 2 ? std::string_view() : body.substr(at, headersEnd - at);
        while (!headers.empty()) {
            const size_t lineEnd = headers.find("\r\n");
            const std::string_view line = headers.substr(0, lineEnd);
            headers = lineEnd == std::string_view::npos ? std::string_view() : headers.substr(lineEnd + 2);
            const size_t colon = line.find(':');
            // A line without a colon is skipped, and a later Content-Type replaces an earlier one.
            if (colon != std::string_view::npos && Lower(Trim(line.substr(0, colon))) == "content-type") {
                part.contentType = std::string(Trim(line.substr(colon + 1)));
            }
        }
        part.content = body.substr(contentStart, end - contentStart);
        parts.push_back(part);
        at = end + delimiter.size();
        // A third part already decides the outcome, so the rest of the body is not scanned.
        if (parts.size() > 2) break;
    }
    if (parts.size() != 2) {
        error = "a multipart upload has two parts, the JSON metadata and the bytes";
        return std::nullopt;
    }
    return MultipartUpload{std::string(parts[0].content), parts[1].contentType, std::string(parts[1].content)};
}

}  // namespace Server
