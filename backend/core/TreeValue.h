#pragma once
// Internal: a value on its way into the tree. Its text (compact JSON as the tree stores and
// reads it back) is shared, so every subscriber of a write gets the same string; the parsed
// form is made only when a rule or a write below a record needs it. Either form is made
// from the other on first use; a write's value is used by one thread at a time.
#include <memory>
#include <optional>
#include <string>

#include "core/JsonValue.h"

namespace Core {

using SharedText = std::shared_ptr<const std::string>;

class TreeValue {
public:
    TreeValue() = default;  // absent: writing it removes the path
    // Text as CompactJsonWriter makes it (pruned, compact).
    static TreeValue OfText(std::string compact);
    // Any value; pruned here.
    static TreeValue OfJson(std::optional<Json> value);

    bool Absent() const { return !text && !json; }
    // Null when absent.
    const SharedText& Text() const;
    // Absent stays absent.
    std::optional<Json> Parsed() const;

private:
    mutable SharedText text;
    mutable std::optional<Json> json;
};

}  // namespace Core
