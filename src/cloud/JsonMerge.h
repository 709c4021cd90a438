#pragma once
// What a write stores when the value at its path changed on the backend after this device
// last saw it: a three-way merge of the value the write started from (base), the value it
// wants (mine) and the value the backend holds now (theirs). Values are JSON texts; none
// means the path holds nothing. Both transports resolve their conflicting writes here.
//
//  - a side that left a part as it was in base takes the other side's part;
//  - numbers changed on both sides are counters: both changes add up (theirs + mine - base),
//    except moments (keys with "time" in their name), where the later writer wins;
//  - objects merge key by key;
//  - lists of the same length as base on both sides merge element by element (a village's
//    buildings); lists that grew on both sides merge their common part and keep both sides'
//    new entries, theirs first; lists one side shortened keep theirs without the entries
//    mine removed, plus mine's new entries;
//  - a list or object that a side no longer has, where base had one, is that side having
//    emptied it (the database keeps no empty values): what the other side added stays;
//  - anything else changed on both sides takes mine: this write is the later one.
#include <optional>
#include <string>

namespace Cloud {

using JsonText = std::optional<std::string>;

// Nulls, empty objects and empty arrays dropped, in a form that compares equal when the
// values do (sorted keys, compact). None when nothing is left, or when `json` is not JSON
// (then `valid` is false).
JsonText SortedJsonText(const std::string& json, bool* valid = nullptr);
JsonText SortedJsonText(const JsonText& json);

// Whether two values are the same JSON (key order and number spelling aside).
bool SameJson(const JsonText& a, const JsonText& b);

// The value to store; texts that are not JSON count as nothing there.
JsonText MergeJson(const JsonText& base, const JsonText& mine, const JsonText& theirs);

// MergeJson, short-cut when the backend still holds base: then mine as it stands.
JsonText ResolveWrite(const JsonText& base, const JsonText& mine, const JsonText& theirs);

// Whether numbers under this key are moments (the later writer wins), not counters.
bool IsMomentKey(const std::string& key);

}  // namespace Cloud
