/*
 * Turns the difference between two JSON values into a flat map from paths to changes, applies such
 * a map, and tells whether a value already shows it. PatchOf parses both sides and walks them
 * together through DiffObjects and Diff, which call each other; a false at any depth gives up the
 * whole patch. AppliedPatch and ShowsPatch go the other way: they cut each path into segments and
 * locate it with Reach, which creates what is missing, or Find, which does not. Null stands for an
 * absent part throughout.
 */
#include "cloud/WritePatch.h"

#include <cstdint>
#include <set>
#include <vector>

#include "common/EmptyValues.h"

namespace Cloud {
namespace {

using Json = nlohmann::json;

// Missing text, text that does not parse and text DropEmptyValues reports as empty all become
// null, so callers have one absent case to handle.
Json Parse(const JsonText& text) {
    if (!text) return nullptr;
    Json json = Json::parse(*text, nullptr, false);
    if (json.is_discarded() || Common::DropEmptyValues(json)) return nullptr;
    return json;
}

std::string Below(const std::string& path, const std::string& key) { return path.empty() ? key : path + "/" + key; }

// The entry for a counter that went from base to mine: 5 to 8 gives {".sv": {"increment": 3}}.
Json Increment(const Json& base, const Json& mine) {
    // Integers stay integers while their difference fits, as the backend adds them.
    const auto fits = [](const Json& number) {
        // An unsigned value above INT64_MAX would change its meaning when read as int64_t, so it
        // takes the floating-point way.
        return number.is_number_integer() &&
               (!number.is_number_unsigned() || number.get<uint64_t>() <= uint64_t(INT64_MAX));
    };
    // The floating-point difference is the fallback, replaced below when both numbers are integers
    // and the subtraction does not overflow.
    Json step = mine.get<double>() - base.get<double>();
    int64_t difference = 0;
    if (fits(base) && fits(mine) && !__builtin_sub_overflow(mine.get<int64_t>(), base.get<int64_t>(), &difference))
        step = difference;
    return Json{{".sv", {{"increment", std::move(step)}}}};
}

const Json& PartOf(const Json& object, const std::string& key) {
    // Static, so that the reference returned for a missing key stays valid after the call.
    static const Json absent;
    if (!object.is_object()) return absent;
    const auto found = object.find(key);
    return found != object.end() ? *found : absent;
}

// The changes from base to mine at `path` go into `patch`; false where a patch cannot keep
// the merge's rules. Absent parts are null, as in the merge.
bool Diff(const Json& base, const Json& mine, const std::string& path, bool moment, Json& patch);

// Walks the union of both sides' keys, so that a key only in base shows as removed and one only in
// mine as added. When it returns false the patch may already hold some entries and must be thrown
// away.
bool DiffObjects(const Json& base, const Json& mine, const std::string& path, Json& patch) {
    std::set<std::string> keys;
    for (const Json* side : {&base, &mine})
        if (side->is_object())
            for (const auto& [key, value] : side->items()) keys.insert(key);
    for (const std::string& key : keys) {
        if (!Diff(PartOf(base, key), PartOf(mine, key), Below(path, key), IsMomentKey(key), patch)) return false;
    }
    return true;
}

bool Diff(const Json& base, const Json& mine, const std::string& path, bool moment, Json& patch) {
    if (base == mine) return true;
    if (mine.is_null()) {
        // A list mine emptied keeps what others added to it, which no path can say.
        if (base.is_array()) return false;
        // An object mine emptied: each of base's parts removed, others' new ones kept.
        if (base.is_object()) return DiffObjects(base, Json::object(), path, patch);
        patch[path] = nullptr;
        return true;
    }
    // With nothing in base, an object is still split up: {"a": {"b": 1}} writes 1 at "a/b" and
    // leaves what others stored beside it under "a".
    if (mine.is_object() && (base.is_object() || base.is_null())) return DiffObjects(base, mine, path, patch);
    if (mine.is_array() && base.is_array()) {
        // With equal lengths the index identifies the element: [1, 2] to [1, 5] at "l" gives an
        // increment of 3 at "l/1".
        if (mine.size() != base.size()) return false;
        for (size_t i = 0; i < mine.size(); ++i) {
            if (!Diff(base[i], mine[i], Below(path, std::to_string(i)), false, patch)) return false;
        }
        return true;
    }
    if (mine.is_number() && base.is_number() && !moment) {
        patch[path] = Increment(base, mine);
        return true;
    }
    // What is left is stored whole: strings, booleans, moments, and values whose kind changed,
    // such as a list where there was none.
    patch[path] = mine;
    return true;
}

// Empty pieces are skipped, so "/a//b/" gives "a" and "b", and an empty path gives no segments,
// which means the root.
std::vector<std::string> Segments(const std::string& path) {
    std::vector<std::string> segments;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) segments.push_back(path.substr(start, end - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return segments;
}

std::optional<size_t> Index(const std::string& key) {
    // At most nine digits, so that stoul cannot go out of range.
    if (key.empty() || key.size() > 9 || key.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return static_cast<size_t>(std::stoul(key));
}

// The part at the path, made where it is missing (an index past a list's end, or a key that
// is no index, turns the list into an object, as the database does).
Json& Reach(Json& root, const std::vector<std::string>& segments) {
    Json* node = &root;
    for (const std::string& key : segments) {
        if (node->is_array()) {
            const std::optional<size_t> index = Index(key);
            if (index && *index < node->size()) {
                node = &(*node)[*index];
                continue;
            }
            Json object = Json::object();
            // Entries keep their index as key and nulls are left out: [7, 8] reached at "3"
            // becomes {"0": 7, "1": 8} before the new key is added.
            for (size_t i = 0; i < node->size(); ++i)
                if (!(*node)[i].is_null()) object[std::to_string(i)] = (*node)[i];
            *node = std::move(object);
        }
        // A plain value or null in the way is replaced by an object, since the path goes on below
        // it.
        if (!node->is_object()) *node = Json::object();
        node = &(*node)[key];
    }
    return *node;
}

const Json* Find(const Json& root, const std::vector<std::string>& segments) {
    const Json* node = &root;
    for (const std::string& key : segments) {
        if (node->is_object()) {
            const auto found = node->find(key);
            if (found == node->end()) return nullptr;
            node = &*found;
        } else if (node->is_array()) {
            const std::optional<size_t> index = Index(key);
            if (!index || *index >= node->size()) return nullptr;
            node = &(*node)[*index];
        } else {
            return nullptr;
        }
    }
    // A stored null counts as absent, the same as a missing key.
    return node->is_null() ? nullptr : node;
}

Json Added(const Json* stored, const Json& step) {
    if (!stored || !stored->is_number()) return step;
    if (stored->is_number_integer() && step.is_number_integer()) {
        int64_t sum = 0;
        // An integer sum that overflows falls through to the floating-point one.
        if (!__builtin_add_overflow(stored->get<int64_t>(), step.get<int64_t>(), &sum)) return sum;
    }
    return stored->get<double>() + step.get<double>();
}

}  // namespace

std::optional<WritePatch> PatchOf(const JsonText& base, const JsonText& mine) {
    const Json before = Parse(base);
    const Json after = Parse(mine);
    WritePatch patch = WritePatch::object();
    // Tested before the object check, so two equal values that are no objects give an empty patch
    // instead of none.
    if (before == after) return patch;
    // The top is written path by path: it must stay an object (or become one).
    if (!after.is_object() || !(before.is_object() || before.is_null())) return std::nullopt;
    if (!DiffObjects(before, after, "", patch)) return std::nullopt;
    return patch;
}

// For writer "p1", "users/p1/coins" fits and "users/p2" does not. An empty writer id fits nothing.
bool PatchFitsPath(const std::string& path, const std::string& writerId) {
    const std::vector<std::string> segments = Segments(path);
    return !writerId.empty() && segments.size() >= 2 && segments[1] == writerId;
}

std::optional<Json> IncrementOf(const Json& entry) {
    // The shape must match exactly; an object with further keys is an ordinary value. The contains
    // checks come before the lookups because the const operator[] must not be given a missing key.
    if (!entry.is_object() || entry.size() != 1 || !entry.contains(".sv")) return std::nullopt;
    const Json& kind = entry[".sv"];
    if (!kind.is_object() || kind.size() != 1 || !kind.contains("increment") || !kind["increment"].is_number())
        return std::nullopt;
    return kind["increment"];
}

// An increment of 3 over "5" gives "8"; over nothing, or over a value that is no number, it gives
// "3".
std::string Incremented(const std::optional<std::string>& stored, const Json& step) {
    const Json now = Parse(stored);
    return Added(now.is_null() ? nullptr : &now, step).dump();
}

JsonText AppliedPatch(const JsonText& value, const WritePatch& patch) {
    Json result = Parse(value);
    for (const auto& [path, entry] : patch.items()) {
        const std::vector<std::string> segments = Segments(path);
        if (const std::optional<Json> step = IncrementOf(entry)) {
            Json added = Added(Find(result, segments), *step);
            Reach(result, segments) = std::move(added);
        } else if (!entry.is_null()) {
            Reach(result, segments) = entry;
        } else if (Find(result, segments)) {
            // Reached only when the part exists: Reach on a missing path would create its parents,
            // or turn a list into an object, just to remove nothing.
            Reach(result, segments) = nullptr;
        }
    }
    if (Common::DropEmptyValues(result)) return std::nullopt;
    return result.dump();
}

bool ShowsPatch(const JsonText& current, const JsonText& base, const WritePatch& patch) {
    const Json now = Parse(current);
    const Json before = Parse(base);
    bool anyValue = false;
    for (const auto& [path, entry] : patch.items()) {
        // A counter's final value depends on what others added, so it proves nothing while there
        // are plain values to compare.
        if (IncrementOf(entry)) continue;
        anyValue = true;
        const Json* there = Find(now, Segments(path));
        // A removal needs the part gone; a value needs it present and equal. One mismatch settles
        // that the patch is not shown.
        if (entry.is_null() ? there != nullptr : (!there || *there != entry)) return false;
    }
    if (anyValue) return true;
    // Counters only: a patch is done whole or not at all, so any that moved says it was done.
    for (const auto& [path, entry] : patch.items()) {
        const std::vector<std::string> segments = Segments(path);
        const Json* there = Find(now, segments);
        const Json* was = Find(before, segments);
        // A counter missing from either side also counts as moved. With base 5, a current 8 says
        // done, while 5 leaves the question to the next entry.
        if (!there || !was || *there != *was) return true;
    }
    // No counter moved, so only a patch with no entries counts as done.
    return patch.empty();
}

}  // namespace Cloud
