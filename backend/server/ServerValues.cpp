/*
 * Replaces the placeholders in a written JSON tree with real values. HasServerValues tells whether
 * a tree holds any, and ResolveServerValues starts the recursive Resolve, which walks the written
 * tree and the stored one side by side. The result is a new tree or the first error met, with its
 * path; the inputs stay as they were.
 */
#include "server/ServerValues.h"

#include <cmath>

namespace Server {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* marker = ".sv";

// Extra keys do not matter here; Resolve is what rejects a placeholder that has them.
bool IsPlaceholder(const Json& value) { return value.is_object() && value.contains(marker); }

// Integers stay integers while they fit, as counters are read back.
Json Sum(const Json& stored, const Json& step) {
    if (stored.is_number_integer() && step.is_number_integer()) {
        const int64_t a = stored.get<int64_t>(), b = step.get<int64_t>();
        int64_t sum = 0;
        // A sum beyond 64 bits falls through to floating point instead of wrapping:
        // 9223372036854775807 plus 1 becomes about 9.22e18. 5 plus 2 stays the integer 7.
        if (!__builtin_add_overflow(a, b, &sum)) return sum;
    }
    return stored.get<double>() + step.get<double>();
}

Core::Result<Json> Resolve(const Json& written, const Json* current, int64_t now, const std::string& where) {
    using R = Core::Result<Json>;
    if (IsPlaceholder(written)) {
        const Json& kind = written.at(marker);
        if (written.size() != 1) return R::Fail("a server value at " + where + " has keys besides \".sv\"");
        if (kind == "timestamp") return R::Of(Json(now));
        if (kind.is_object() && kind.size() == 1 && kind.contains("increment")) {
            const Json& step = kind.at("increment");
            // Infinity and NaN have no form in JSON, so they are refused as a step.
            if (!step.is_number() || (step.is_number_float() && !std::isfinite(step.get<double>()))) {
                return R::Fail("the increment at " + where + " must be a number");
            }
            // A stored 5 with a step of 2 gives 7; where nothing or something other than a number
            // is stored, the result is 2.
            if (current && current->is_number()) return R::Of(Sum(*current, step));
            return R::Of(step);
        }
        return R::Fail("unknown server value " + kind.dump() + " at " + where +
                       " (known: \"timestamp\", {\"increment\": N})");
    }
    if (!written.is_structured()) return R::Of(written);
    Json resolved = written;
    if (written.is_object()) {
        for (auto& [key, child] : resolved.items()) {
            // Null when the stored side has no such key or is no object, so an increment further
            // down starts from its step alone.
            const Json* below = current && current->is_object() && current->contains(key) ? &current->at(key) : nullptr;
            R made = Resolve(child, below, now, where + "/" + key);
            if (!made.Ok()) return made;
            child = std::move(made.value);
        }
    } else {
        for (size_t i = 0; i < resolved.size(); ++i) {
            // Elements are paired by index, and only when the stored value is an array too.
            const Json* below = current && current->is_array() && i < current->size() ? &(*current)[i] : nullptr;
            R made = Resolve(resolved[i], below, now, where + "/" + std::to_string(i));
            if (!made.Ok()) return made;
            resolved[i] = std::move(made.value);
        }
    }
    return R::Of(std::move(resolved));
}

}  // namespace

bool HasServerValues(const Json& value) {
    if (IsPlaceholder(value)) return true;
    if (!value.is_structured()) return false;
    for (const Json& child : value) {
        if (HasServerValues(child)) return true;
    }
    return false;
}

Core::Result<Json> ResolveServerValues(const Json& written, const std::optional<Json>& current,
                                       int64_t nowMilliseconds) {
    return Resolve(written, current ? &*current : nullptr, nowMilliseconds, "");
}

}  // namespace Server
