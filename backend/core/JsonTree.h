#pragma once
// Internal: the realtime database's JSON tree on SQLite. Every node two levels down
// ("PlayerData"/<id>) is one row, as is a top-level value that is no object ("Version"),
// so a record's write touches one row and a top-level read is one range scan in key order.
// A write below a record is logged beside its row (RecordEdits.h) until the log is as large
// as the row, so that its cost is that of what it writes, not of the record around it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/JsonValue.h"
#include "core/Store.h"
#include "core/TreeValue.h"

namespace Core {

class JsonTree {
public:
    explicit JsonTree(Store& store) : store(store) {}

    // Absent (nullopt) when nothing is stored at the path.
    Result<std::optional<Json>> Get(const std::vector<std::string>& path);
    // The whole tree; absent when it is empty.
    Result<std::optional<Json>> Root();
    // Replaces the value at the path whole; an empty value (after pruning) removes it.
    // Runs inside the caller's transaction.
    Status Set(const std::vector<std::string>& path, const TreeValue& value);

    // A record ("PlayerData"/<id>) is a row of its own unless its top-level key holds a leaf;
    // then writing one is a single row's insert or delete, and its stored text is its value.
    Result<bool> IsLeaf(const std::string& top);
    Status SetRecord(const std::string& key, const TreeValue& value);
    // The text of a row's value, its edits applied (absent when there is none).
    Result<std::optional<std::string>> RowText(const std::string& key);
    // Keys of the children of a node whose child `field` is the text `value`, in key order.
    Result<std::vector<std::string>> ChildKeysWhere(const std::vector<std::string>& path, const std::string& field,
                                                    const std::string& value);

private:
    Result<std::optional<Json>> Row(const std::string& key);
    // Row's value without a copy where it can be had so: from the cache, or made in `scratch`.
    // Null when there is none. Valid until the tree's next call.
    Result<const Json*> RowValue(const std::string& key, Json& scratch);
    // The parse of a row's stored text, from the cache when it was parsed from that very text
    // (a row too large to keep is parsed into `scratch`).
    Result<const Json*> ParsedRow(const std::string& key, std::string text, Json& scratch);
    // The row's text as stored, without its edits.
    Result<std::optional<std::string>> StoredText(const std::string& key);
    Status PutRow(const std::string& key, const Json& value);
    Status PutText(const std::string& key, std::string_view text);
    Status DeleteRow(const std::string& key);
    Status SetTop(const std::string& top, std::optional<Json> value);

    Store& store;
    // The rows last parsed (most recently used last), each with the stored text it was parsed
    // from. A row is looked up by its text, so a change by any writer, on this connection or
    // another, or one rolled back, is a miss: nothing needs telling.
    struct CachedRow {
        std::string key;
        std::string text;
        Json value;
    };
    std::vector<CachedRow> cachedRows;
};

}  // namespace Core
