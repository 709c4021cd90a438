/*
 * Keeps typed preferences in a map in memory and mirrors them in one JSON file in the given
 * folder. The constructor loads the file, the getters read only the map, and a change rewrites the
 * whole file through Save. Loading is all or nothing: a file with any malformed part is moved
 * aside and the map starts empty. If the move fails, keepOffFile stops Save from writing over that
 * file. An empty folder path means the preferences live in memory only.
 */
#include "Prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include <fmt/format.h>
#include <system_error>

#include "Log.h"
#include "common/AtomicFile.h"
#include "common/PrivateFolder.h"

namespace Engine {

namespace {

using Json = nlohmann::json;

// Load treats any other number as damage and moves the file aside, so raising this needs a way to
// read the older format first.
constexpr int FormatVersion = 1;
// A preference file this large is not one we wrote.
constexpr std::uintmax_t MaxFileBytes = 16 * 1024 * 1024;

std::string ErrnoText(int error) { return std::generic_category().message(error); }

// JSON numbers cannot express NaN or infinity, so these are stored as strings. Widening to double
// is exact, so other values read back as the same float.
Json FloatToJson(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return static_cast<double>(value);
}

std::optional<float> FloatFromJson(const Json& json) {
    if (json.is_number()) {
        double value = json.get<double>();
        // A finite value beyond float range was not written by us.
        if (std::abs(value) > std::numeric_limits<float>::max()) return std::nullopt;
        return static_cast<float>(value);
    }
    if (json == "NaN") return std::numeric_limits<float>::quiet_NaN();
    if (json == "Infinity") return std::numeric_limits<float>::infinity();
    if (json == "-Infinity") return -std::numeric_limits<float>::infinity();
    return std::nullopt;
}

// An entry is an object with a single member whose key names the type, such as {"int": 5}. An
// unknown type, a second member or a value out of range gives nullopt, which makes Load reject the
// whole file.
std::optional<PrefValue> ValueFromJson(const Json& entry) {
    if (!entry.is_object() || entry.size() != 1) return std::nullopt;
    auto only = entry.begin();
    const std::string& type = only.key();
    const Json& value = only.value();
    if (type == "int") {
        if (!value.is_number_integer()) return std::nullopt;
        auto number = value.get<int64_t>();
        // Checked apart from the signed range, because a huge unsigned number wraps when read as
        // int64_t: 18446744073709551615 would become -1 and pass the test below.
        if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT32_MAX)) return std::nullopt;
        if (number < INT32_MIN || number > INT32_MAX) return std::nullopt;
        return PrefValue(static_cast<int32_t>(number));
    }
    if (type == "float") {
        auto number = FloatFromJson(value);
        if (!number) return std::nullopt;
        return PrefValue(*number);
    }
    if (type == "string") {
        if (!value.is_string()) return std::nullopt;
        return PrefValue(value.get<std::string>());
    }
    return std::nullopt;
}

// The type tag keeps an int 1 and a float 1 apart, which matters because the typed getters do not
// convert.
Json ValueToJson(const PrefValue& value) {
    if (auto* i = std::get_if<int32_t>(&value)) return {{"int", *i}};
    if (auto* f = std::get_if<float>(&value)) return {{"float", FloatToJson(*f)}};
    return {{"string", std::get<std::string>(value)}};
}

}  // namespace

// The size is checked before reading, so an oversized file is not pulled into memory. On success
// error is left untouched, and Load relies on that to tell success from failure.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                         std::string& error) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    if (size > maxBytes) {
        error = fmt::format("{} bytes, more than the {} allowed", size, maxBytes);
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Tests the input stream, not text: inserting an empty file sets the fail bit on text alone,
    // so an empty file comes back as an empty string.
    if (!in && !in.eof()) {
        error = "read failed";
        return std::nullopt;
    }
    return std::move(text).str();
}

// Takes the first free numbered name: if the one ending in .corrupt-1 exists, the file becomes
// .corrupt-2. Earlier damaged copies are kept, and the search gives up after 9999.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path, std::string* error) {
    for (int n = 1; n < 10000; ++n) {
        auto aside = path;
        aside += fmt::format(".corrupt-{}", n);
        std::error_code ec;
        // symlink_status does not follow links, so a dangling symlink also counts as a taken name.
        if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
        // link + unlink instead of rename, so that a file appearing meanwhile is not replaced.
        if (::link(path.c_str(), aside.c_str()) == 0) {
            ::unlink(path.c_str());
            return aside;
        }
        if (errno == EEXIST) continue;
        // Reached when linking fails for a reason other than a taken name, for instance on a file
        // system without hard links.
        if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
        if (error) *error = fmt::format("cannot rename {} to {}: {}", path.string(), aside.string(), ErrnoText(errno));
        return std::nullopt;
    }
    if (error) *error = fmt::format("too many damaged copies of {}; remove old ones", path.string());
    return std::nullopt;
}

// Members initialise in declaration order, so folder must be declared before protectedStore, which
// reads the member; the parameter has been moved from.
Prefs::Prefs(std::filesystem::path folder, Log& log)
    : folder(std::move(folder)), log(log), protectedStore(this->folder, log) {
    Load();
}

// Entries gather in loaded and replace values only when the whole file was good. An empty reason
// is the sign of success, so each failure path has to set it. A missing file just leaves the
// preferences empty, without a warning.
void Prefs::Load() {
    values.clear();
    if (folder.empty()) return;
    auto file = folder / FileName;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;

    std::string reason;
    std::map<std::string, PrefValue> loaded;
    if (auto text = ReadSmallFile(file, MaxFileBytes, reason)) {
        // With exceptions turned off, a syntax error yields a discarded value instead of a throw.
        auto json = Json::parse(*text, nullptr, false);
        if (json.is_discarded()) {
            reason = "not valid JSON";
        } else if (!json.is_object() || !json.contains("format") || json["format"] != FormatVersion ||
                   !json.contains("values") || !json["values"].is_object()) {
            reason = "not a preference file of this game";
        } else {
            for (const auto& [key, entry] : json["values"].items()) {
                auto value = ValueFromJson(entry);
                if (!value) {
                    reason = fmt::format("the entry \"{}\" is malformed", key);
                    break;
                }
                loaded.emplace(key, std::move(*value));
            }
        }
    }
    if (reason.empty()) {
        values = std::move(loaded);
        return;
    }

    std::string moveError;
    if (auto aside = MoveAside(file, &moveError)) {
        log.Warning(
            fmt::format("Preference file {} is damaged ({}); moved it to {} and started with "
                        "empty preferences.",
                        file.string(), reason, aside->string()));
    } else {
        // Without this flag the next Set would overwrite the damaged file, whose contents may
        // still be recoverable.
        keepOffFile = true;
        log.Warning(
            fmt::format("Preference file {} is damaged ({}) and could not be moved aside ({}); "
                        "preferences stay in memory until the file is moved or removed by hand.",
                        file.string(), reason, moveError));
    }
}

// Returns true for an empty folder, since there is nothing to write. Failures are logged here, so
// callers may ignore the result, as Set does.
bool Prefs::Save() const {
    if (folder.empty()) return true;
    auto file = folder / FileName;
    if (keepOffFile) {
        log.Error(
            fmt::format("Preferences not saved: the damaged file {} is still in place; move it away.", file.string()));
        return false;
    }
    std::error_code ec;
    Common::MakePrivateFolder(folder, ec);
    Json json = {{"format", FormatVersion}, {"values", Json::object()}};
    for (const auto& [key, value] : values) json["values"][key] = ValueToJson(value);
    // Invalid UTF-8 in a value is replaced rather than failing the whole save.
    auto text = json.dump(1, '\t', false, Json::error_handler_t::replace);
    std::string error;
    if (!Common::WriteFileAtomically(file, text, error)) {
        log.Error(fmt::format("Preferences not saved ({}); check that the profile folder {} is writable.", error,
                              folder.string()));
        return false;
    }
    return true;
}

bool Prefs::HasKey(const std::string& key) const { return values.contains(key); }

// Returns a copy with its stored type, so a caller can tell a missing key from a value of another
// type, which the typed getters below cannot.
std::optional<PrefValue> Prefs::Get(const std::string& key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

// The fallback covers a missing key and a value of another type alike: after SetFloat of 3, GetInt
// returns the fallback, not 3.
int32_t Prefs::GetInt(const std::string& key, int32_t fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    auto* value = std::get_if<int32_t>(&it->second);
    return value ? *value : fallback;
}

float Prefs::GetFloat(const std::string& key, float fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    auto* value = std::get_if<float>(&it->second);
    return value ? *value : fallback;
}

std::string Prefs::GetString(const std::string& key, const std::string& fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    auto* value = std::get_if<std::string>(&it->second);
    return value ? *value : fallback;
}

// Replaces any earlier value, even one of another type. The new value stays in memory when saving
// fails.
void Prefs::Set(const std::string& key, PrefValue value) {
    values[key] = std::move(value);
    Save();
}

void Prefs::SetInt(const std::string& key, int32_t value) { Set(key, value); }
void Prefs::SetFloat(const std::string& key, float value) { Set(key, value); }
void Prefs::SetString(const std::string& key, const std::string& value) { Set(key, value); }

// Deleting an absent key changes nothing, so the file is not rewritten.
void Prefs::DeleteKey(const std::string& key) {
    if (values.erase(key) > 0) Save();
}

// Writes a file with no values rather than removing it, then clears the protected store as well,
// which DeleteKey leaves alone.
void Prefs::DeleteAll() {
    values.clear();
    Save();
    protectedStore.Clear();
}

}  // namespace Engine
