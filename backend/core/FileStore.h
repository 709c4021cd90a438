#pragma once
// Internal: the file bucket. Objects are files in one folder, written whole and renamed
// into place; each carries an unguessable token that its download address must present.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/Store.h"

namespace Core {

constexpr size_t maxObjectBytes = 10 * 1024 * 1024;

class FileStore {
public:
    // addressBase: the start of download addresses; empty means "file://" + the folder.
    FileStore(Store& store, std::filesystem::path folder, std::string addressBase);

    // No '/', '\', "..", control characters or leading '.'; at most 1024 bytes.
    static Status CheckName(std::string_view name);

    Result<std::string> Put(const std::string& name, std::string_view bytes, const std::string& owner, int64_t now);
    Result<std::string> Address(const std::string& name);
    Result<std::string> Read(const std::string& name, std::string_view token);

private:
    std::string AddressOf(const std::string& name, const std::string& token) const;

    Store& store;
    std::filesystem::path folder;
    std::string addressBase;
};

}  // namespace Core
