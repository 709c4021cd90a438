#include "server/EventStream.h"

#include <nlohmann/json.hpp>

namespace Server {
namespace {

using Json = nlohmann::ordered_json;

std::string PathData(std::string_view kind, const std::string& dataJson) {
    std::string data = "{\"path\":\"/\",\"data\":";
    data.append(dataJson);
    data.push_back('}');
    return EventText(kind, data);
}

}  // namespace

std::string EventText(std::string_view name, std::string_view data) {
    std::string text = "event: ";
    text += name;
    text += "\ndata: ";
    text += data;
    text += "\n\n";
    return text;
}

std::string PutEvent(const std::optional<std::string>& value) { return PathData("put", value ? *value : "null"); }

std::string ChangeEvent(const std::optional<std::string>& before, const std::optional<std::string>& after) {
    if (!before || !after) return PutEvent(after);
    const Json old = Json::parse(*before, nullptr, false);
    const Json now = Json::parse(*after, nullptr, false);
    if (!old.is_object() || !now.is_object()) return PutEvent(after);
    Json changes = Json::object();
    size_t kept = 0;
    for (const auto& [key, value] : now.items()) {
        const auto found = old.find(key);
        if (found != old.end() && *found == value) {
            ++kept;
        } else {
            changes[key] = value;
        }
    }
    for (const auto& [key, value] : old.items()) {
        if (!now.contains(key)) changes[key] = nullptr;
    }
    // Nothing left unchanged: the whole value says it as well and more simply.
    if (kept == 0) return PutEvent(after);
    return PathData("patch", changes.dump());
}

std::string Chunk(std::string_view data) {
    static constexpr char hex[] = "0123456789abcdef";
    char digits[2 * sizeof(size_t)];
    size_t count = 0;
    for (size_t n = data.size(); n > 0 || count == 0; n /= 16) digits[count++] = hex[n % 16];
    std::string text;
    text.reserve(count + data.size() + 4);
    while (count > 0) text.push_back(digits[--count]);
    text += "\r\n";
    text += data;
    text += "\r\n";
    return text;
}

}  // namespace Server
