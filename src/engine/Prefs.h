#pragma once
// Per-profile key/value preferences (file-backed, saved atomically) and the protected store
// for credentials (encrypted at rest; its key lives in a 0600 file of the profile).
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace Engine {

class Log;

using PrefValue = std::variant<int32_t, float, std::string>;

class ProtectedStore {
public:
    // folder: the profile folder; empty keeps everything in memory (tests).
    ProtectedStore(std::filesystem::path folder, Log& log);
    std::optional<std::string> Get(const std::string& key) const;
    void Set(const std::string& key, const std::string& value);  // saves at once
    void Delete(const std::string& key);
    void Clear();

private:
    void Load();
    void Save() const;
    std::filesystem::path folder;
    Log& log;
    std::map<std::string, std::string> values;
};

class Prefs {
public:
    Prefs(std::filesystem::path folder, Log& log);

    bool HasKey(const std::string& key) const;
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
    void Save() const;

    ProtectedStore& Protected() { return protectedStore; }

private:
    void Load();
    std::filesystem::path folder;
    Log& log;
    std::map<std::string, PrefValue> values;
    ProtectedStore protectedStore;
};

}  // namespace Engine
