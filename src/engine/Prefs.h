#pragma once
// Per-profile key/value preferences (file-backed, saved atomically) and the protected store
// for credentials (encrypted at rest; its key lives in a 0600 file of the profile).
// Both are used on the frame thread only.
//
// A damaged file is never deleted: it is renamed to "<name>.corrupt-<n>", a warning names it,
// and the store starts empty.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Engine {

class Log;

using PrefValue = std::variant<int32_t, float, std::string>;

// Reads a whole file of at most maxBytes; nullopt with the reason when it cannot.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                         std::string& error);
// Renames a damaged file to "<path>.corrupt-<n>" with the first free n; returns the new path.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path, std::string* error = nullptr);

class ProtectedStore {
public:
    // folder: the profile folder; empty keeps everything in memory (tests).
    ProtectedStore(std::filesystem::path folder, Log& log);
    ~ProtectedStore();
    ProtectedStore(const ProtectedStore&) = delete;
    ProtectedStore& operator=(const ProtectedStore&) = delete;
    std::optional<std::string> Get(const std::string& key) const;
    void Set(const std::string& key, const std::string& value);  // saves at once
    void Delete(const std::string& key);
    void Clear();

    static constexpr const char* FileName = "protected.bin";
    static constexpr const char* KeyFileName = "protected.key";

private:
    void Load();
    bool Save() const;
    // Reads the key file, or creates it with fresh random bytes when create is set.
    // Empty text on success, else why not.
    std::string LoadKey(bool create) const;
    void Discard(const std::filesystem::path& file, const std::string& reason, bool withKey);
    std::filesystem::path folder;
    Log& log;
    std::map<std::string, std::string> values;
    mutable std::string key;   // crypto_secretbox_KEYBYTES once loaded
    bool keepOffFile = false;  // a damaged file could not be moved aside: do not overwrite it
    bool cryptoReady = false;
};

class Prefs {
public:
    Prefs(std::filesystem::path folder, Log& log);

    bool HasKey(const std::string& key) const;
    // A key holding another type reads as the fallback.
    int32_t GetInt(const std::string& key, int32_t fallback = 0) const;
    float GetFloat(const std::string& key, float fallback = 0) const;
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    std::optional<PrefValue> Get(const std::string& key) const;
    void SetInt(const std::string& key, int32_t value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    void DeleteKey(const std::string& key);
    // Clears every preference and the protected store.
    void DeleteAll();
    // Writes to disk (atomic: temporary file, then rename). Setters save too.
    // False, with an error line, when the file could not be written.
    bool Save() const;

    ProtectedStore& Protected() { return protectedStore; }

    static constexpr const char* FileName = "prefs.json";

private:
    void Load();
    void Set(const std::string& key, PrefValue value);
    std::filesystem::path folder;
    Log& log;
    std::map<std::string, PrefValue> values;
    ProtectedStore protectedStore;
    bool keepOffFile = false;  // a damaged file could not be moved aside: do not overwrite it
};

}  // namespace Engine
