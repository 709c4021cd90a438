/*
 * Turns HTTP answers and stream events into the values and error texts the client works with.
 * Parsing runs without exceptions, so malformed bodies end in a fallback result. For a stream,
 * ApplyStreamEvent updates a JSON tree kept by the caller, and VisibleValue turns a copy of such a
 * tree into text.
 */
#include "cloud/RestAnswers.h"

#include <nlohmann/json.hpp>

#include "common/EmptyValues.h"

namespace Cloud {

using Json = nlohmann::json;

// Accepts the error as plain text or as an object with a message; otherwise the status number has
// to do.
std::string RefusalOf(const HttpAnswer& answer) {
    const Json body = Json::parse(answer.body, nullptr, false);
    if (body.is_object() && body.contains("error")) {
        const Json& error = body["error"];
        if (error.is_string()) return error.get<std::string>();
        if (error.is_object() && error.contains("message") && error["message"].is_string()) {
            return error["message"].get<std::string>();
        }
    }
    return "the backend answered HTTP status " + std::to_string(answer.status);
}

// A 503 counts as unreachable, a 404 does not: the backend did answer.
bool Unreachable(const HttpAnswer& answer) { return !answer.Answered() || answer.status >= 500; }

JsonText BodyValue(const HttpAnswer& answer) { return SortedJsonText(answer.body); }

std::string TextField(const Json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

int64_t SecondsField(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) return 0;
    const Json& value = object[key];
    if (value.is_number()) return value.get<int64_t>();
    if (!value.is_string()) return 0;
    try {
        // Reads leading digits, so "3600" gives 3600; text without a number, or one out of range,
        // throws and becomes 0.
        return std::stoll(value.get<std::string>());
    } catch (...) { return 0; }
}

bool ApplyStreamEvent(Json& value, const std::string& name, const std::string& dataText) {
    const Json data = Json::parse(dataText, nullptr, false);
    if (!data.is_object() || !data.contains("path") || !data["path"].is_string() || !data.contains("data"))
        return false;
    Json* node = &value;
    const std::string path = data["path"].get<std::string>();
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        // Empty segments are skipped: "/a/b" leads to a, then b, while "/" stays at the root, so a
        // put there replaces the whole tree.
        if (end > start) {
            // A plain value in the way gives place to an object, since the path needs children
            // below it.
            if (!node->is_object()) *node = Json::object();
            node = &(*node)[path.substr(start, end - start)];
        }
        start = end + 1;
    }
    const Json& change = data["data"];
    if (name == "put") {
        *node = change;
        return true;
    }
    if (!change.is_object()) return false;
    if (!node->is_object()) *node = Json::object();
    for (const auto& [key, child] : change.items()) {
        // In a merge null deletes the key; siblings not named in the change stay.
        if (child.is_null()) {
            node->erase(key);
        } else {
            (*node)[key] = child;
        }
    }
    return true;
}

// Takes its own copy, so dropping empty values leaves the caller's tree as it was.
JsonText VisibleValue(Json value) {
    if (Common::DropEmptyValues(value)) return std::nullopt;
    return value.dump();
}

}  // namespace Cloud
