#pragma once
// A multipart/related upload body: a JSON part describing the object, then its bytes.
#include <optional>
#include <string>
#include <string_view>

namespace Server {

struct MultipartUpload {
    std::string metadataJson;  // the first part's text
    std::string contentType;   // the second part's Content-Type, empty when it has none
    std::string bytes;
};

// `contentType`: the request's ("multipart/related; boundary=..."; another type when the
// upload was marked multipart by its protocol header alone, the body's first line giving the
// boundary). Absent, with `error` set, for anything but exactly those two parts.
std::optional<MultipartUpload> ParseMultipartUpload(std::string_view contentType, std::string_view body,
                                                    std::string& error);

}  // namespace Server
