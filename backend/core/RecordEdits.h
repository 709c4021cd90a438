#pragma once
// Internal: the changes below a record kept beside it, so that a write deep in a large record
// stores what it writes rather than the whole record again.
//
// A record's row ("PlayerData/<id>" in nodes) holds its text as of its last whole write; its
// edits (node_edits) are the later writes below it, in order: a path under the record ("a/b")
// and the value's compact text (none: removed). The record's value is its row with the edits
// applied in turn, as each write would have applied them. A row of the record's own (seq 0,
// path '') sums what was logged since the row was written; once that is as large as the row,
// the next write folds everything into the row. Writing the row (or deleting it) drops its
// edits, by trigger, whoever writes it.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/JsonValue.h"
#include "core/Store.h"

namespace Core {

struct RecordEdit {
    std::string path;                  // below the record, segments joined by '/'
    std::optional<std::string> value;  // compact JSON; none: the path is removed
};

// The table, its index and the trigger that drops a rewritten record's edits.
extern const char* const sqliteRecordEditsSql;
extern const char* const pgRecordEditsSql;

// The edits of one record ("Top/<id>"), oldest first.
Result<std::vector<RecordEdit>> EditsOf(Store& store, const std::string& key);
// The edits of every record in [from, to) by key (all when both are empty), each oldest first.
Result<std::map<std::string, std::vector<RecordEdit>>> EditsBetween(Store& store, const std::string& from,
                                                                    const std::string& to);
// Applies edits to a record's stored value (null when it has none); the error names the record.
Status ApplyEdits(Json& record, const std::string& key, const std::vector<RecordEdit>& edits);

// Logs a write at `below` (segments under the record) of `value` (none: a removal). False
// when nothing was logged because the record is due to be written whole: it has no row, or
// its log has grown as large as it.
Result<bool> LogEdit(Store& store, const std::string& key, const std::vector<std::string>& below,
                     const std::optional<std::string>& value);

}  // namespace Core
