#pragma once
// A save sent as the changes it makes rather than as the whole value: one multi-path update
// (the REST protocol's PATCH, the core's atomic group of writes) that stores what the
// three-way merge (JsonMerge.h) would, without reading the value first. Built from the value
// the write started from (base) and the value it wants (mine):
//  - numbers that are counters become increments by their change ({".sv": {"increment": d}}),
//    so two devices adding coins at once each add theirs; moments (keys with "time" in their
//    name) are written as values;
//  - other changed values are written at their own deep paths ("areas/0/buildings/1/level"),
//    objects key by key, so what others stored beside them stays; removed parts are null;
//  - lists of the same length in base and mine change element by element.
// Where a patch cannot keep the merge's rules there is none, and the write takes the merging
// way (read, merge, write if unchanged): a list whose length changed, a list mine emptied,
// a value that is no object at the top (or removed whole), a write with no base known.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "cloud/JsonMerge.h"

namespace Cloud {

// Paths below the written one ("a/b", indexes for list entries) to the value to store
// there: a value, null to remove it, or an increment. Paths never lie one inside another.
using WritePatch = nlohmann::json;

// The patch from base to mine; none where only a merge keeps the rules (see above). An
// empty patch: nothing changed.
std::optional<WritePatch> PatchOf(const JsonText& base, const JsonText& mine);

// Whether the write's path may take a patch: only the writer's own records ("<kind>/<id>"
// and below). A write to another player's record (a raid hit) is judged whole by the
// backend's rules, so it goes whole.
bool PatchFitsPath(const std::string& path, const std::string& writerId);

// `value` with the patch applied, increments added as the backend adds them (to a number
// stored there, else from nothing).
JsonText AppliedPatch(const JsonText& value, const WritePatch& patch);

// Whether `current` shows a patch made from `base` as done, for one whose answer never came:
// every value it writes is there, or, for a patch of counters only, one of them moved (a
// patch is done whole or not at all).
bool ShowsPatch(const JsonText& current, const JsonText& base, const WritePatch& patch);

// An increment's step, when the entry is one.
std::optional<nlohmann::json> IncrementOf(const nlohmann::json& entry);
// What an increment by `step` stores over `stored` (the value at its path), as JSON text.
std::string Incremented(const std::optional<std::string>& stored, const nlohmann::json& step);

}  // namespace Cloud
