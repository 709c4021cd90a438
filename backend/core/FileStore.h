#pragma once
// Internal: the file bucket. Objects are files under one folder (or rows of the database that
// keeps them), written whole and renamed into place; each carries an unguessable token that
// its download address must present. A name's '/' makes folders, as the hosted bucket's names
// read like paths.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Store.h"

namespace Core {

constexpr size_t maxObjectBytes = 10 * 1024 * 1024;
constexpr size_t maxObjectNameBytes = 1024;

// What the uploader said of an object, kept beside it.
struct ObjectDetails {
    std::string contentType;          // as sent; empty: "application/octet-stream"
    std::string md5Hash;              // base64 of the bytes' MD5
    std::string metadataJson = "{}";  // the uploader's own string pairs, a JSON object
};

struct ObjectInfo {
    std::string name;
    std::string token;  // the download token
    std::string owner;  // the uploader's user id
    int64_t size = 0;
    int64_t created = 0;  // UTC seconds of the upload
    // Absent for objects stored before details were kept.
    std::optional<ObjectDetails> details;
};

struct ObjectBytes {
    ObjectInfo info;
    std::string bytes;
};

// One page of a listing: names, and with a delimiter the "folders" below the prefix.
struct ObjectPage {
    std::vector<std::string> names;
    std::vector<std::string> prefixes;
    std::string nextPageToken;  // empty on the last page
};

class FileStore {
public:
    // addressBase: the start of download addresses; empty means "file://" + the folder.
    FileStore(Store& store, std::filesystem::path folder, std::string addressBase);

    // Makes the details' table where an older database lacks it.
    Status EnsureSchema();

    // At most 1024 bytes of UTF-8 without control characters, '\' or ".."; segments between
    // '/' are not empty and do not start with '.', so nothing leaves the folder.
    static Status CheckName(std::string_view name);

    Result<std::string> Put(const std::string& name, std::string_view bytes, const std::string& owner, int64_t now);
    Result<ObjectInfo> Put(const std::string& name, std::string_view bytes, const std::string& owner, int64_t now,
                           const ObjectDetails& details);
    Result<std::string> Address(const std::string& name);
    Result<std::string> Read(const std::string& name, std::string_view token);
    // Absent: no such object.
    Result<std::optional<ObjectInfo>> Describe(const std::string& name);
    Result<std::string> Bytes(const std::string& name);
    Status Remove(const std::string& name);
    // Names starting with `prefix` in byte order, after the page token's; with a delimiter, a
    // name with the delimiter past the prefix counts once, as the prefix up to it.
    Result<ObjectPage> List(const std::string& prefix, const std::string& delimiter, const std::string& pageToken,
                            size_t maxResults);

private:
    std::string AddressOf(const std::string& name, const std::string& token) const;
    Status WriteBytes(const std::string& name, std::string_view bytes);

    Store& store;
    std::filesystem::path folder;
    std::string addressBase;
};

}  // namespace Core
