/*
 * Turns up to three optional JSON texts into trees, merges them recursively and prints the result
 * compactly. Merge settles the simple cases and passes objects to MergeObjects and lists to
 * MergeLists; both come back to it through MergePart for each key or shared position. Empty values
 * are stripped on parsing, after each part and before printing, so "nothing there" has one form,
 * null inside and none outside.
 */
#include "cloud/JsonMerge.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/EmptyValues.h"

namespace Cloud {
namespace {

using Json = nlohmann::json;  // sorted keys: equal values compare and print the same

// Absent parts are null: the database stores no nulls, so null means "not there".
Json Parse(const JsonText& text) {
    if (!text) return nullptr;
    // Exceptions are off, so malformed text comes back as a discarded value and is read as null.
    Json json = Json::parse(*text, nullptr, false);
    if (json.is_discarded() || Common::DropEmptyValues(json)) return nullptr;
    return json;
}

JsonText Text(Json json) {
    if (Common::DropEmptyValues(json)) return std::nullopt;
    return json.dump();
}

Json Merge(const Json& base, const Json& mine, const Json& theirs, bool moment);

// The database keeps no empty lists or objects, so a part one side lacks where base held a
// list or an object is that side having emptied it (replies taken), not having dropped it.
Json AsMeant(const Json& side, const Json& base) {
    // With base [1], mine absent and theirs [1,2], mine is read as [] and the merge gives [2];
    // left as null, mine would win outright and the new 2 would be lost.
    if (!side.is_null()) return side;
    if (base.is_array()) return Json::array();
    if (base.is_object()) return Json::object();
    return side;
}

// A part inside a value: absent sides read as what they mean.
Json MergePart(const Json& base, const Json& mine, const Json& theirs, bool moment) {
    Json merged = Merge(base, AsMeant(mine, base), AsMeant(theirs, base), moment);
    // Null makes MergeObjects leave the key out; in MergeLists it still takes its place in the
    // merged list.
    if (Common::DropEmptyValues(merged)) return nullptr;
    return merged;
}

Json AddChanges(const Json& base, const Json& mine, const Json& theirs) {
    // Whole numbers stay whole: base 10, mine 15 and theirs 12 give 17. One fractional value among
    // the three moves the sum to double.
    if (base.is_number_integer() && mine.is_number_integer() && theirs.is_number_integer()) {
        return theirs.get<int64_t>() + (mine.get<int64_t>() - base.get<int64_t>());
    }
    return theirs.get<double>() + (mine.get<double>() - base.get<double>());
}

Json MergeObjects(const Json& base, const Json& mine, const Json& theirs) {
    // Static because the lambda returns references, which must outlive its call.
    static const Json absent;
    auto part = [](const Json& object, const std::string& key) -> const Json& {
        if (!object.is_object()) return absent;
        const auto found = object.find(key);
        return found != object.end() ? *found : absent;
    };
    std::vector<std::string> keys;
    for (const Json* side : {&base, &mine, &theirs})
        if (side->is_object())
            for (const auto& [key, value] : side->items()) keys.push_back(key);
    // unique only drops neighbouring repeats, so the keys are sorted first; a key merged twice
    // would be wasted work.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    Json merged = Json::object();
    for (const std::string& key : keys) {
        // Only the number's own key decides whether it is a moment: nested objects judge their
        // keys afresh, and list elements count as counters.
        Json value = MergePart(part(base, key), part(mine, key), part(theirs, key), IsMomentKey(key));
        if (!value.is_null()) merged[key] = std::move(value);
    }
    return merged;
}

// Entries of `list` not matched one for one by entries of `others`.
std::vector<Json> Unmatched(const Json& list, const Json& others) {
    // Each match uses up one pool entry, so duplicates are counted: [a,a,b] against [a] leaves
    // [a,b].
    std::vector<Json> pool(others.begin(), others.end());
    std::vector<Json> left;
    for (const Json& entry : list) {
        const auto found = std::find(pool.begin(), pool.end(), entry);
        if (found != pool.end()) {
            pool.erase(found);
        } else {
            left.push_back(entry);
        }
    }
    return left;
}

Json MergeLists(const Json& base, const Json& mine, const Json& theirs) {
    const size_t common = base.size();
    if (mine.size() >= common && theirs.size() >= common) {
        Json merged = Json::array();
        // Shared entries pair up by position, not by content. Base [1], mine [1,2] and theirs
        // [1,3] give [1,3,2]; an equal entry added by both is kept once.
        for (size_t i = 0; i < common; ++i) merged.push_back(MergePart(base[i], mine[i], theirs[i], false));
        const Json theirsNew(theirs.begin() + static_cast<std::ptrdiff_t>(common), theirs.end());
        const Json mineNew(mine.begin() + static_cast<std::ptrdiff_t>(common), mine.end());
        for (const Json& entry : theirsNew) merged.push_back(entry);
        for (const Json& entry : Unmatched(mineNew, theirsNew)) merged.push_back(entry);
        return merged;
    }
    // One side removed entries: keep theirs, less what mine removed, plus what mine added.
    const std::vector<Json> removed = Unmatched(base, mine);
    const std::vector<Json> added = Unmatched(mine, base);
    Json merged = Json::array();
    // Used up as matches are found, so one removal takes out one equal entry. Base [a,b,c], mine
    // [a,c] and theirs [a,b,c,d] give [a,c,d].
    std::vector<Json> toRemove = removed;
    for (const Json& entry : theirs) {
        const auto found = std::find(toRemove.begin(), toRemove.end(), entry);
        if (found != toRemove.end()) {
            toRemove.erase(found);
            continue;
        }
        merged.push_back(entry);
    }
    // Compared with theirs, so an entry both sides added is not stored twice.
    for (const Json& entry : Unmatched(Json(added), theirs)) merged.push_back(entry);
    return merged;
}

Json Merge(const Json& base, const Json& mine, const Json& theirs, bool moment) {
    // Only equality with base is a short cut. Two equal changes to a counter still both count:
    // base 10 with 15 on both sides gives 20.
    if (mine == base) return theirs;
    if (theirs == base) return mine;
    if (base.is_null()) {
        // Both sides made the part anew: nothing was there to count from.
        if (mine.is_object() && theirs.is_object()) return MergeObjects(base, mine, theirs);
        return mine;
    }
    // A base that was no object is replaced by null, so every key merges as newly made.
    if (mine.is_object() && theirs.is_object()) return MergeObjects(base.is_object() ? base : Json(), mine, theirs);
    if (mine.is_number() && theirs.is_number() && base.is_number() && !moment) return AddChanges(base, mine, theirs);
    if (mine.is_array() && theirs.is_array() && base.is_array()) return MergeLists(base, mine, theirs);
    // Reached by strings, booleans, moments and sides of differing types.
    return mine;
}

}  // namespace

bool IsMomentKey(const std::string& key) {
    std::string lower = key;
    // Taken as unsigned char because tolower is undefined for negative values other than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("time") != std::string::npos;
}

JsonText SortedJsonText(const std::string& json, bool* valid) {
    Json parsed = Json::parse(json, nullptr, false);
    // Tells the two kinds of none apart: "{}" gives none but is valid.
    if (valid) *valid = !parsed.is_discarded();
    if (parsed.is_discarded()) return std::nullopt;
    return Text(std::move(parsed));
}

JsonText SortedJsonText(const JsonText& json) {
    if (!json) return std::nullopt;
    return SortedJsonText(*json);
}

bool SameJson(const JsonText& a, const JsonText& b) { return Parse(a) == Parse(b); }

JsonText MergeJson(const JsonText& base, const JsonText& mine, const JsonText& theirs) {
    // The whole values skip AsMeant: when mine is none and theirs has changed from base, the
    // result is none.
    return Text(Merge(Parse(base), Parse(mine), Parse(theirs), false));
}

JsonText ResolveWrite(const JsonText& base, const JsonText& mine, const JsonText& theirs) {
    if (SameJson(base, theirs)) return SortedJsonText(mine);
    return MergeJson(base, mine, theirs);
}

}  // namespace Cloud
