/*
 * Turns client text into JSON values that fit the tree, and reads or edits nodes inside them by
 * path. ParseValue runs its checks from cheap to costly, so that parsing and the recursive key
 * check only see text of bounded size and depth. Find and Place walk a value by the same path
 * segments from a given start, and Place asks Find first whether a removal has a target. Whatever
 * Place changes is pruned afterwards from the root.
 */
#include "core/JsonValue.h"

#include <charconv>

#include "common/EmptyValues.h"
#include "common/Utf8.h"
#include "core/DbPath.h"

namespace Core {
namespace {

// Nesting of brackets outside strings; checked before parsing so hostile input stays cheap.
size_t MaxNesting(std::string_view text) {
    size_t depth = 0;
    size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets behind it stay uncounted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        // Kinds of brackets are not matched here, as the parser rejects a mismatch later; a stray
        // closer at depth 0 is ignored because the unsigned count would wrap. [[1],{}] gives 2.
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
            deepest = std::max(deepest, ++depth);
        else if ((c == '}' || c == ']') && depth > 0)
            --depth;
    }
    return deepest;
}

Status CheckKeys(const Json& value) {
    if (value.is_object()) {
        for (const auto& [key, child] : value.items()) {
            if (Status status = ValidateKey(key); !status.Ok()) return status;
            if (Status status = CheckKeys(child); !status.Ok()) return status;
        }
    } else if (value.is_array()) {
        for (const Json& child : value) {
            if (Status status = CheckKeys(child); !status.Ok()) return status;
        }
    }
    return Status::Success();
}

// The whole segment must be digits that fit size_t: "2" gives 2, while "2x", "-1", an empty
// segment or an overflowing number gives none.
std::optional<size_t> Index(const std::string& segment) {
    size_t index = 0;
    const auto [end, error] = std::from_chars(segment.data(), segment.data() + segment.size(), index);
    if (error != std::errc() || end != segment.data() + segment.size()) return std::nullopt;
    return index;
}

}  // namespace

Result<Json> ParseValue(std::string_view text, size_t depthAvailable) {
    if (text.size() > maxValueBytes) {
        return Result<Json>::Fail("value larger than " + std::to_string(maxValueBytes / (1024 * 1024)) + " MiB");
    }
    // JSON text is UTF-8 throughout; said plainly here rather than as "not valid JSON".
    if (!Common::IsValidUtf8(text)) return Result<Json>::Fail("value holds bytes that are not valid UTF-8 text");
    // A bare number or text has nesting 0 and so passes even when no depth is left.
    if (MaxNesting(text) > depthAvailable) {
        return Result<Json>::Fail("value nested deeper than the database allows (" + std::to_string(maxPathDepth) +
                                  " levels including the path)");
    }
    // With exceptions turned off, a syntax error comes back as a discarded value.
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) return Result<Json>::Fail("not valid JSON");
    if (Status keys = CheckKeys(value); !keys.Ok()) return Result<Json>::Fail(keys.error);
    return Result<Json>::Of(std::move(value));
}

bool Prune(Json& value) { return Common::DropEmptyValues(value); }

// The result points into root, so it holds only until root changes. With no segments left it is
// root itself, and a null found at the end counts as absent.
const Json* Find(const Json& root, const std::vector<std::string>& segments, size_t from) {
    const Json* node = &root;
    for (size_t i = from; i < segments.size(); ++i) {
        if (node->is_object()) {
            const auto found = node->find(segments[i]);
            if (found == node->end()) return nullptr;
            node = &*found;
        } else if (node->is_array()) {
            const auto index = Index(segments[i]);
            if (!index || *index >= node->size()) return nullptr;
            node = &(*node)[*index];
        } else {
            return nullptr;
        }
    }
    return node->is_null() ? nullptr : node;
}

void Place(Json& root, const std::vector<std::string>& segments, size_t from, std::optional<Json> value) {
    // Removing what is not there changes nothing: below a number or a text, the walk
    // further down would turn that leaf into an object and then drop it as empty.
    if (!value && from < segments.size() && !Find(root, segments, from)) return;
    if (from >= segments.size()) {
        root = value ? std::move(*value) : Json();
        Prune(root);
        return;
    }
    Json* node = &root;
    for (size_t i = from; i < segments.size(); ++i) {
        const bool last = i + 1 == segments.size();
        if (node->is_array()) {
            const auto index = Index(segments[i]);
            // Removing an element sets it to null, since erasing it would shift the indexes of
            // those after it.
            if (index && *index < node->size()) {
                if (last)
                    (*node)[*index] = value ? std::move(*value) : Json();
                else
                    node = &(*node)[*index];
                continue;
            }
            // A key that is no index turns the array into an object, as the hosted database does.
            Json object = Json::object();
            // An index past the end leads here too. Writing "name" into ["x",null,"z"] first makes
            // {"0":"x","2":"z"}.
            for (size_t k = 0; k < node->size(); ++k) {
                if (!(*node)[k].is_null()) object[std::to_string(k)] = (*node)[k];
            }
            *node = std::move(object);
        }
        // A leaf or null in the way gives way to an object: writing a/b over {"a":5} drops the 5.
        // Only writes get here with one, as a removal has already found its whole path.
        if (!node->is_object()) *node = Json::object();
        if (last) {
            if (value)
                (*node)[segments[i]] = std::move(*value);
            else
                node->erase(segments[i]);
        } else {
            // A missing key is inserted as null, which the next round turns into an object.
            node = &(*node)[segments[i]];
        }
    }
    // Starting at the root also drops parents left empty: removing a/b from {"a":{"b":1},"c":2}
    // leaves {"c":2}.
    Prune(root);
}

}  // namespace Core
