#pragma once
// The hosted database's rule for empty values, shared by the backend and every client cache:
// nulls, empty objects and empty arrays are dropped at every depth. An array keeps its
// indexes: a dropped element before a kept one stays as null, as the database returns it.
// Works on any nlohmann JSON type (ordered or not).
namespace Common {

// Returns true when the value itself is now empty (nothing to store).
template <class JsonType>
bool DropEmptyValues(JsonType& value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end();) {
            if (DropEmptyValues(it.value()))
                it = value.erase(it);
            else
                ++it;
        }
        return value.empty();
    }
    if (value.is_array()) {
        bool anyKept = false;
        for (JsonType& element : value) {
            if (DropEmptyValues(element))
                element = nullptr;
            else
                anyKept = true;
        }
        if (!anyKept) {
            value = JsonType::array();
            return true;
        }
        while (value.back().is_null()) value.erase(value.size() - 1);
        return false;
    }
    return value.is_null();
}

}  // namespace Common
