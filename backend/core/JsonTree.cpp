/*
 * Keeps a JSON tree in the table `nodes`, with one row for each record ("Top/id") or for a
 * top-level value that is not an object. A write below a record is offered to an edit log first,
 * and the row is rewritten only when the log does not take it, so a record's real value is its row
 * with the logged edits applied. Reads therefore go through RowValue, RowText or Folded, which do
 * that folding, while StoredText gives the bare row. A few parsed rows are cached together with
 * the text they came from.
 */
#include "core/JsonTree.h"

#include <algorithm>
#include <map>

#include "core/DbPath.h"
#include "core/RecordEdits.h"

namespace Core {
namespace {

// Children of "Top" are the rows in ["Top/", "Top0"): '0' follows '/' in byte order.
std::string RangeStart(const std::string& top) { return top + "/"; }
std::string RangeEnd(const std::string& top) { return top + "0"; }

// Rows kept parsed: a few, so that the reads of one write (its rules, its subscribers, the
// next write's) find the record parsed, and none so large that keeping it would matter.
constexpr size_t rowsCached = 8;
constexpr size_t largestCachedRow = 64 * 1024;

// False, 0 and an empty string are values and count as present.
bool IsEmpty(const Json& value) { return value.is_null() || (value.is_structured() && value.empty()); }

// The index of waiting submissions reads quest records' stored text (PendingIndex), so
// their writes store them whole.
bool KeepsWhole(const std::string& top) { return top == "PlayerQuestData"; }

Result<Json> Parsed(const std::string& key, const std::string& text) {
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) return Result<Json>::Fail("stored value at " + key + " is damaged (not JSON)");
    return Result<Json>::Of(std::move(value));
}

// A record's row with its edits applied; absent when they leave it empty.
Result<std::optional<Json>> Folded(const std::string& key, const std::string& text,
                                   const std::vector<RecordEdit>* edits) {
    using R = Result<std::optional<Json>>;
    Result<Json> value = Parsed(key, text);
    if (!value.Ok()) return R::Fail(value.error);
    // Without edits the row is returned as stored, with no check for emptiness.
    if (!edits || edits->empty()) return R::Of(std::move(value.value));
    if (Status status = ApplyEdits(value.value, key, *edits); !status.Ok()) return R::Fail(status.error);
    if (IsEmpty(value.value)) return R::Of(std::nullopt);
    return R::Of(std::move(value.value));
}

// The pointer leads into `edits` and is good only while that map lives unchanged.
const std::vector<RecordEdit>* EditsFor(const std::map<std::string, std::vector<RecordEdit>>& edits,
                                        const std::string& key) {
    const auto found = edits.find(key);
    return found == edits.end() ? nullptr : &found->second;
}

}  // namespace

// The result points either into the cache or at `scratch`. Use it before the next call, which may
// move or evict cached rows.
Result<const Json*> JsonTree::ParsedRow(const std::string& key, std::string text, Json& scratch) {
    using R = Result<const Json*>;
    const auto cached =
        std::find_if(cachedRows.begin(), cachedRows.end(), [&](const CachedRow& row) { return row.key == key; });
    // The whole text is compared, so a row changed by any route is parsed afresh without the cache
    // having to be told.
    if (cached != cachedRows.end() && cached->text == text) {
        // Moves the hit to the back, which keeps the longest unused row in front: a hit on A in
        // [A, B, C] gives [B, C, A].
        std::rotate(cached, cached + 1, cachedRows.end());
        return R::Of(&cachedRows.back().value);
    }
    // Same key but other text: the old entry goes, so a key is held at most once.
    if (cached != cachedRows.end()) cachedRows.erase(cached);
    Result<Json> value = Parsed(key, text);
    if (!value.Ok()) return R::Fail(value.error);
    if (text.size() > largestCachedRow) {
        scratch = std::move(value.value);
        return R::Of(&scratch);
    }
    // The front row is the one unused for longest.
    if (cachedRows.size() >= rowsCached) cachedRows.erase(cachedRows.begin());
    cachedRows.push_back(CachedRow{key, std::move(text), std::move(value.value)});
    return R::Of(&cachedRows.back().value);
}

Result<const Json*> JsonTree::RowValue(const std::string& key, Json& scratch) {
    using R = Result<const Json*>;
    Result<std::optional<std::string>> text = StoredText(key);
    if (!text.Ok()) return R::Fail(text.error);
    if (!text.value) return R::Of(nullptr);
    std::vector<RecordEdit> edits;
    // Only records have logged edits, so a top-level value is spared the lookup.
    if (key.find('/') != std::string::npos) {
        Result<std::vector<RecordEdit>> logged = EditsOf(store, key);
        if (!logged.Ok()) return R::Fail(logged.error);
        edits = std::move(logged.value);
    }
    Result<const Json*> value = ParsedRow(key, std::move(*text.value), scratch);
    if (!value.Ok() || edits.empty()) return value;
    // The edits go onto a copy. The cached value must keep matching its stored text, or the next
    // hit would have them applied twice.
    if (value.value != &scratch) scratch = *value.value;
    if (Status status = ApplyEdits(scratch, key, edits); !status.Ok()) return R::Fail(status.error);
    // Edits that removed everything make the record read as absent, though its row still exists.
    return R::Of(IsEmpty(scratch) ? nullptr : &scratch);
}

Result<std::optional<Json>> JsonTree::Row(const std::string& key) {
    using R = Result<std::optional<Json>>;
    Json scratch;
    Result<const Json*> value = RowValue(key, scratch);
    if (!value.Ok()) return R::Fail(value.error);
    if (!value.value) return R::Of(std::nullopt);
    // `scratch` is ours to move from; a cached value has to be copied, as the cache keeps it.
    if (value.value == &scratch) return R::Of(std::move(scratch));
    return R::Of(*value.value);
}

Result<std::optional<std::string>> JsonTree::RowText(const std::string& key) {
    using R = Result<std::optional<std::string>>;
    Result<std::optional<std::string>> stored = StoredText(key);
    if (!stored.Ok() || !stored.value || key.find('/') == std::string::npos) return stored;
    Result<std::vector<RecordEdit>> edits = EditsOf(store, key);
    if (!edits.Ok()) return R::Fail(edits.error);
    // Without edits the stored text is passed on as it is, neither parsed nor written anew.
    if (edits.value.empty()) return stored;
    Result<std::optional<Json>> folded = Folded(key, *stored.value, &edits.value);
    if (!folded.Ok()) return R::Fail(folded.error);
    if (!folded.value) return R::Of(std::nullopt);
    // With the replace handler, bytes that are not UTF-8 become replacement characters; by default
    // dump() would throw on them.
    return R::Of(folded.value->dump(-1, ' ', false, Json::error_handler_t::replace));
}

Result<std::optional<std::string>> JsonTree::StoredText(const std::string& key) {
    using R = Result<std::optional<std::string>>;
    Result<Statement*> statement = store.Prepare("SELECT value FROM nodes WHERE path = ?1");
    if (!statement.Ok()) return R::Fail(statement.error);
    Statement& select = *statement.value;
    select.Bind(1, key);
    Result<bool> row = select.Step();
    if (!row.Ok()) return R::Fail(row.error);
    if (!row.value) return R::Of(std::nullopt);
    // Taken into a string of its own before the statement is reset.
    std::optional<std::string> text = select.Text(0);
    select.Reset();
    return R::Of(std::move(text));
}

// Looks only for a row at exactly `top`; records below it do not count.
Result<bool> JsonTree::IsLeaf(const std::string& top) {
    Result<Statement*> statement = store.Prepare("SELECT 1 FROM nodes WHERE path = ?1");
    if (!statement.Ok()) return Result<bool>::Fail(statement.error);
    Statement& select = *statement.value;
    select.Bind(1, top);
    Result<bool> row = select.Step();
    select.Reset();
    return row;
}

Status JsonTree::PutRow(const std::string& key, const Json& value) { return PutText(key, value.dump()); }

Status JsonTree::PutText(const std::string& key, std::string_view text) {
    Result<Statement*> statement = store.Prepare(
        "INSERT INTO nodes (path, value) VALUES (?1, ?2) ON CONFLICT (path) DO UPDATE SET value = excluded.value");
    if (!statement.Ok()) return Status::Fail(statement.error);
    // Bound and run in one expression, while the caller's text is still alive.
    return statement.value->Bind(1, key).BindStatic(2, text).Run();
}

Status JsonTree::SetRecord(const std::string& key, const TreeValue& value) {
    if (value.Absent()) return DeleteRow(key);
    return PutText(key, *value.Text());
}

// Deleting a row that does not exist is no error in SQL, so this succeeds then too.
Status JsonTree::DeleteRow(const std::string& key) {
    Result<Statement*> statement = store.Prepare("DELETE FROM nodes WHERE path = ?1");
    if (!statement.Ok()) return Status::Fail(statement.error);
    return statement.value->Bind(1, key).Run();
}

// Tries the record's row, then the row of the top itself, and only for a path of one part puts the
// object together from its records.
Result<std::optional<Json>> JsonTree::Get(const std::vector<std::string>& path) {
    using R = Result<std::optional<Json>>;
    if (path.empty()) return R::Fail("empty path");
    const std::string& top = path[0];
    Json scratch;
    if (path.size() >= 2) {
        Result<const Json*> record = RowValue(top + "/" + path[1], scratch);
        if (!record.Ok()) return R::Fail(record.error);
        if (record.value) {
            // The last argument is how many parts of the path the row's key has used up. Once the
            // record exists its answer is final, even when the path leads nowhere in it.
            const Json* node = Find(*record.value, path, 2);
            return R::Of(node ? std::optional<Json>(*node) : std::nullopt);
        }
    }
    // A top-level value that is no object (a text, a number, an array) is a row of its own.
    Result<const Json*> leaf = RowValue(top, scratch);
    if (!leaf.Ok()) return R::Fail(leaf.error);
    if (leaf.value) {
        const Json* node = Find(*leaf.value, path, 1);
        return R::Of(node ? std::optional<Json>(*node) : std::nullopt);
    }
    // Neither a record nor a top-level value is there, so nothing can lie below.
    if (path.size() >= 2) return R::Of(std::nullopt);

    Result<Statement*> statement =
        store.Prepare("SELECT path, value FROM nodes WHERE path >= ?1 AND path < ?2 ORDER BY path");
    if (!statement.Ok()) return R::Fail(statement.error);
    Statement& select = *statement.value;
    // Fetched once for the whole range instead of once per record.
    Result<std::map<std::string, std::vector<RecordEdit>>> edits = EditsBetween(store, RangeStart(top), RangeEnd(top));
    if (!edits.Ok()) return R::Fail(edits.error);
    select.Bind(1, RangeStart(top)).Bind(2, RangeEnd(top));
    Json object = Json::object();
    while (true) {
        Result<bool> row = select.Step();
        if (!row.Ok()) return R::Fail(row.error);
        if (!row.value) break;
        const std::string key = select.Text(0);
        R child = Folded(key, select.Text(1), EditsFor(edits.value, key));
        if (!child.Ok()) return child;
        // Strips the top and its slash: "PlayerData/7" is cut at 11 and leaves "7". A record
        // emptied by its edits is left out.
        if (child.value) object[key.substr(top.size() + 1)] = std::move(*child.value);
    }
    // A top without any remaining records is absent, not an empty object.
    if (object.empty()) return R::Of(std::nullopt);
    return R::Of(std::move(object));
}

Result<std::optional<Json>> JsonTree::Root() {
    using R = Result<std::optional<Json>>;
    Result<std::map<std::string, std::vector<RecordEdit>>> edits = EditsBetween(store, "", "");
    if (!edits.Ok()) return R::Fail(edits.error);
    Result<Statement*> statement = store.Prepare("SELECT path, value FROM nodes ORDER BY path");
    if (!statement.Ok()) return R::Fail(statement.error);
    Statement& select = *statement.value;
    Json root = Json::object();
    while (true) {
        Result<bool> row = select.Step();
        if (!row.Ok()) return R::Fail(row.error);
        if (!row.value) break;
        const std::string key = select.Text(0);
        R value = Folded(key, select.Text(1), EditsFor(edits.value, key));
        if (!value.Ok()) return value;
        if (!value.value) continue;
        // A row is a top-level leaf ("Version") or a record ("PlayerData/<id>").
        const size_t slash = key.find('/');
        if (slash == std::string::npos)
            root[key] = std::move(*value.value);
        else
            root[key.substr(0, slash)][key.substr(slash + 1)] = std::move(*value.value);
    }
    if (root.empty()) return R::Of(std::nullopt);
    return R::Of(std::move(root));
}

// Replaces all that is stored under `top`. Both the top's own row and its records go first, so a
// change from one form to the other leaves no remains.
Status JsonTree::SetTop(const std::string& top, std::optional<Json> value) {
    Result<Statement*> statement = store.Prepare("DELETE FROM nodes WHERE path = ?1 OR (path >= ?2 AND path < ?3)");
    if (!statement.Ok()) return Status::Fail(statement.error);
    if (Status status = statement.value->Bind(1, top).Bind(2, RangeStart(top)).Bind(3, RangeEnd(top)).Run();
        !status.Ok()) {
        return status;
    }
    if (!value) return Status::Success();
    if (!value->is_object()) return PutRow(top, *value);
    // One row per child, so an empty object stores nothing.
    for (const auto& [key, child] : value->items()) {
        if (Status status = PutRow(top + "/" + key, child); !status.Ok()) return status;
    }
    return Status::Success();
}

Status JsonTree::Set(const std::vector<std::string>& path, const TreeValue& given) {
    if (path.empty()) return Status::Fail("empty path");
    const std::string& top = path[0];
    if (path.size() == 1) return SetTop(top, given.Parsed());

    // Writing below a top-level leaf turns that leaf into an object first.
    Result<std::optional<Json>> leaf = Row(top);
    if (!leaf.Ok()) return Status::Fail(leaf.error);
    if (leaf.value) {
        std::optional<Json> value = given.Parsed();
        // Removing something the value does not hold must end here, before Place could reshape it.
        if (!value && !Find(*leaf.value, path, 1)) return Status::Success();
        Json whole = std::move(*leaf.value);
        Place(whole, path, 1, std::move(value));
        // SetTop stores the result in its new form: with "Version" at 3, writing 5 to Version/a
        // leaves the single row "Version/a".
        return SetTop(top, IsEmpty(whole) ? std::nullopt : std::optional<Json>(std::move(whole)));
    }

    const std::string key = top + "/" + path[1];
    // A whole record replaces the old one, so that need not be read.
    if (path.size() == 2) return SetRecord(key, given);
    if (!KeepsWhole(top)) {
        // The log gets the path relative to the record, without the two parts that form its key.
        const std::vector<std::string> below(path.begin() + 2, path.end());
        const SharedText& text = given.Text();
        // A missing text logs a removal.
        Result<bool> logged = LogEdit(store, key, below, text ? std::optional<std::string>(*text) : std::nullopt);
        if (!logged.Ok()) return Status::Fail(logged.error);
        // False without an error means the log did not take the edit, and the record is written
        // whole below.
        if (logged.value) return Status::Success();
    }
    // Written whole, with its edits folded in (the row's write drops them).
    Json record;
    // Row, not StoredText: the earlier edits must be in the value that is written back, or they
    // would be lost.
    Result<std::optional<Json>> current = Row(key);
    if (!current.Ok()) return Status::Fail(current.error);
    if (current.value) record = std::move(*current.value);
    Place(record, path, 2, given.Parsed());
    // A record left empty is removed, so that no row holds an empty value.
    if (IsEmpty(record)) return DeleteRow(key);
    return PutRow(key, record);
}

// Builds the whole node and goes through its children, so the cost grows with everything stored
// under `path`. A missing node gives an empty list, not an error.
Result<std::vector<std::string>> JsonTree::ChildKeysWhere(const std::vector<std::string>& path,
                                                          const std::string& field, const std::string& value) {
    using R = Result<std::vector<std::string>>;
    Result<std::optional<Json>> node = Get(path);
    if (!node.Ok()) return R::Fail(node.error);
    std::vector<std::string> keys;
    if (!node.value || !node.value->is_object()) return R::Of(std::move(keys));
    for (const auto& [key, child] : node.value->items()) {
        if (!child.is_object()) continue;
        const auto found = child.find(field);
        // Only a string field can match, and only exactly: the number 5 does not match "5".
        if (found != child.end() && found->is_string() && found->get_ref<const std::string&>() == value) {
            keys.push_back(key);
        }
    }
    // Sorted in byte order, so the result does not depend on how the children were arranged.
    std::sort(keys.begin(), keys.end());
    return R::Of(std::move(keys));
}

}  // namespace Core
