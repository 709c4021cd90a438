/*
 * Builds the SQL that keeps the table `pending_submissions` in step with the quest records in
 * `nodes`, and reads that table back in pages. The two schema builders give SQLite and PostgreSQL
 * the same rows: triggers take the pending entries out of a record's JSON, and a last statement
 * covers records stored already. PendingPage walks the rows in the order of time, player, meal and
 * index, and a page resumes after a PendingEntry. Cursor turns such an entry into text and
 * ParsePendingCursor turns it back. The reading functions need the table to exist, so the schema
 * must have run first.
 */
#include "core/PendingIndex.h"

#include <charconv>

namespace Core {
namespace {

// The entries of one stored record `value` (JSON text) at row key `path`. Anything that is
// not the game's shape (no object, no list, an entry without `pending` true) gives none, so
// no stored text can make a write fail here.
std::string SqlitePendingOf(const std::string& path, const std::string& value, const std::string& from = "") {
    // json_each raises an error on malformed text, which inside a trigger would abort the write
    // itself; '{}' yields no rows instead.
    const std::string valid = "CASE WHEN json_valid(" + value + ") THEN " + value + " ELSE '{}' END";
    // With key 'PlayerQuestData/p7' and a lunch list whose second entry has `pending` true and
    // `time` 50, this selects (p7, lunch, 1, 50): the prefix with its slash is 16 characters, and
    // json_each counts from 0. A `time` that is no integer becomes 0 and so sorts before positive
    // times. The type tests sit in CASE so that json_type and json_extract never parse a plain
    // string as JSON. The text ends inside its WHERE, so callers can append further AND
    // conditions.
    return "SELECT substr(" + path +
           ", 17), m.key, s.key, "
           "CASE WHEN s.type = 'object' AND json_type(s.value, '$.time') = 'integer' "
           "THEN json_extract(s.value, '$.time') ELSE 0 END "
           "FROM " +
           from + "json_each(" + valid +
           ") AS m, "
           "json_each(CASE WHEN m.type = 'object' AND json_type(m.value, '$.allSubmissions') = 'array' "
           "THEN json_extract(m.value, '$.allSubmissions') ELSE '[]' END) AS s "
           "WHERE m.key IN ('breakfast', 'lunch', 'dinner') "
           "AND (CASE WHEN s.type = 'object' THEN json_type(s.value, '$.pending') END) = 'true'";
}

// A quest record's row: the children of "PlayerQuestData" ('0' follows '/' in byte order).
std::string InQuestRange(const std::string& path) {
    // Both bounds are strict: 'PlayerQuestData/p7' passes, while 'PlayerQuestData/' with no id and
    // 'PlayerQuestData2/p7' do not.
    return "(" + path + " > 'PlayerQuestData/' AND " + path + " < 'PlayerQuestData0')";
}

}  // namespace

// Can be run again on a database that has it all: what exists is kept, and the closing INSERT
// replaces rows with equal keys instead of failing.
std::string SqlitePendingIndexSql() {
    // The update trigger deletes the old key's rows before inserting the new ones; otherwise an
    // entry no longer pending, or a list grown shorter, would leave rows behind. It tests both
    // keys, as an update may move a row into or out of the range.
    return "CREATE TABLE IF NOT EXISTS pending_submissions (player_id TEXT NOT NULL, meal TEXT NOT NULL, idx INTEGER "
           "NOT NULL, "
           "time INTEGER NOT NULL, PRIMARY KEY (player_id, meal, idx)) WITHOUT ROWID;"
           "CREATE INDEX IF NOT EXISTS pending_submissions_age ON pending_submissions (time, player_id, meal, idx);"
           "CREATE TRIGGER IF NOT EXISTS pending_on_insert AFTER INSERT ON nodes WHEN " +
           InQuestRange("NEW.path") + " BEGIN INSERT OR REPLACE INTO pending_submissions " +
           SqlitePendingOf("NEW.path", "NEW.value") +
           "; END;"
           "CREATE TRIGGER IF NOT EXISTS pending_on_update AFTER UPDATE ON nodes WHEN " +
           InQuestRange("OLD.path") + " OR " + InQuestRange("NEW.path") +
           " BEGIN DELETE FROM pending_submissions WHERE player_id = substr(OLD.path, 17) AND " +
           InQuestRange("OLD.path") + "; INSERT OR REPLACE INTO pending_submissions " +
           SqlitePendingOf("NEW.path", "NEW.value") + " AND " + InQuestRange("NEW.path") +
           "; END;"
           "CREATE TRIGGER IF NOT EXISTS pending_on_delete AFTER DELETE ON nodes WHEN " +
           InQuestRange("OLD.path") +
           " BEGIN DELETE FROM pending_submissions WHERE player_id = substr(OLD.path, 17); END;"
           "INSERT OR REPLACE INTO pending_submissions " +
           SqlitePendingOf("nodes.path", "nodes.value", "nodes, ") + " AND " + InQuestRange("nodes.path") + ";";
}

// The same in PL/pgSQL: one function keeps the rows of a record, the triggers call it.
std::string PgPendingIndexSql() {
    // ORDINALITY counts from 1, so `ord - 1` gives the same index as SQLite. At most 18 digits are
    // accepted for `time`, so the cast to bigint cannot overflow; other values become 0. Text that
    // fails the jsonb cast ends the function after the old rows are deleted, and the write goes
    // on. COLLATE "C" makes players and meals sort by bytes, whatever the database's locale.
    return R"sql(
CREATE TABLE IF NOT EXISTS pending_submissions (
  player_id text COLLATE "C" NOT NULL,
  meal text COLLATE "C" NOT NULL,
  idx bigint NOT NULL,
  time bigint NOT NULL,
  PRIMARY KEY (player_id, meal, idx));
CREATE INDEX IF NOT EXISTS pending_submissions_age ON pending_submissions (time, player_id, meal, idx);
CREATE OR REPLACE FUNCTION mv_pending_index(old_path text, new_path text, new_value text) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  doc jsonb;
BEGIN
  IF old_path IS NOT NULL AND old_path > 'PlayerQuestData/' AND old_path < 'PlayerQuestData0' THEN
    DELETE FROM pending_submissions WHERE player_id = substr(old_path, 17);
  END IF;
  IF new_path IS NULL OR NOT (new_path > 'PlayerQuestData/' AND new_path < 'PlayerQuestData0') THEN
    RETURN;
  END IF;
  BEGIN
    doc := new_value::jsonb;
  EXCEPTION WHEN others THEN
    RETURN;
  END;
  IF jsonb_typeof(doc) <> 'object' THEN
    RETURN;
  END IF;
  INSERT INTO pending_submissions (player_id, meal, idx, time)
    SELECT substr(new_path, 17), m.key, s.ord - 1,
           CASE WHEN jsonb_typeof(s.value -> 'time') = 'number' AND (s.value ->> 'time') ~ '^-?[0-9]{1,18}$'
                THEN (s.value ->> 'time')::bigint ELSE 0 END
    FROM jsonb_each(doc) AS m,
         jsonb_array_elements(CASE WHEN jsonb_typeof(m.value -> 'allSubmissions') = 'array'
                                   THEN m.value -> 'allSubmissions' ELSE '[]'::jsonb END) WITH ORDINALITY AS s(value, ord)
    WHERE m.key IN ('breakfast', 'lunch', 'dinner') AND s.value -> 'pending' = 'true'::jsonb
  ON CONFLICT DO NOTHING;
END $$;
CREATE OR REPLACE FUNCTION mv_pending_written() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'INSERT' THEN
    PERFORM mv_pending_index(NULL, NEW.path, NEW.value);
  ELSIF TG_OP = 'UPDATE' THEN
    PERFORM mv_pending_index(OLD.path, NEW.path, NEW.value);
  ELSE
    PERFORM mv_pending_index(OLD.path, NULL, NULL);
  END IF;
  RETURN NULL;
END $$;
DROP TRIGGER IF EXISTS pending_on_insert ON nodes;
DROP TRIGGER IF EXISTS pending_on_update ON nodes;
DROP TRIGGER IF EXISTS pending_on_delete ON nodes;
CREATE TRIGGER pending_on_insert AFTER INSERT ON nodes FOR EACH ROW
  WHEN (NEW.path > 'PlayerQuestData/' AND NEW.path < 'PlayerQuestData0') EXECUTE FUNCTION mv_pending_written();
CREATE TRIGGER pending_on_update AFTER UPDATE ON nodes FOR EACH ROW
  WHEN ((OLD.path > 'PlayerQuestData/' AND OLD.path < 'PlayerQuestData0') OR
        (NEW.path > 'PlayerQuestData/' AND NEW.path < 'PlayerQuestData0')) EXECUTE FUNCTION mv_pending_written();
CREATE TRIGGER pending_on_delete AFTER DELETE ON nodes FOR EACH ROW
  WHEN (OLD.path > 'PlayerQuestData/' AND OLD.path < 'PlayerQuestData0') EXECUTE FUNCTION mv_pending_written();
SELECT mv_pending_index(NULL, path, value) FROM nodes WHERE path > 'PlayerQuestData/' AND path < 'PlayerQuestData0';
)sql";
}

// The player and meal must hold no '/', since the parser splits on it and wants exactly four
// parts.
std::string PendingEntry::Cursor() const {
    return std::to_string(time) + "/" + playerId + "/" + meal + "/" + std::to_string(index);
}

// Gives nullopt for anything but two whole numbers around two non-empty texts; "50/p7/lunch/1"
// becomes time 50, player p7, meal lunch, index 1.
std::optional<PendingEntry> ParsePendingCursor(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t slash = text.find('/', start);
        // Empty parts are kept, so a doubled or trailing slash changes the count or leaves an
        // empty field, and is refused below.
        parts.push_back(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (parts.size() != 4 || parts[1].empty() || parts[2].empty()) return std::nullopt;
    PendingEntry entry;
    for (auto [part, number] : {std::pair{&parts[0], &entry.time}, std::pair{&parts[3], &entry.index}}) {
        // The number must fill its part: "12x" stops early and is refused, as is a value too large
        // for int64_t. A minus sign is accepted.
        const auto [end, error] = std::from_chars(part->data(), part->data() + part->size(), *number);
        if (error != std::errc() || end != part->data() + part->size() || part->empty()) return std::nullopt;
    }
    // The meal is not checked against the known ones: the cursor is only a position in the order,
    // and its row need not exist any more.
    entry.playerId = parts[1];
    entry.meal = parts[2];
    return entry;
}

Result<std::vector<PendingEntry>> PendingPage(Store& store, const std::optional<PendingEntry>& after, int64_t limit) {
    using R = Result<std::vector<PendingEntry>>;
    // The row comparison goes field by field in the ORDER BY's order, which is also that of the
    // index pending_submissions_age. After (50, p7, lunch, 1) come (50, p7, lunch, 2) and (50, p8,
    // dinner, 0), but not (50, p7, dinner, 3). Starting from a key instead of an offset, a page
    // skips nothing when earlier rows vanish between requests.
    Result<Statement*> prepared = after ? store.Prepare(
                                              "SELECT time, player_id, meal, idx FROM pending_submissions "
                                              "WHERE (time, player_id, meal, idx) > (?1, ?2, ?3, ?4) "
                                              "ORDER BY time, player_id, meal, idx LIMIT ?5")
                                        : store.Prepare(
                                              "SELECT time, player_id, meal, idx FROM pending_submissions "
                                              "ORDER BY time, player_id, meal, idx LIMIT ?1");
    if (!prepared.Ok()) return R::Fail(prepared.error);
    Statement& select = *prepared.value;
    if (after) {
        select.Bind(1, after->time).Bind(2, after->playerId).Bind(3, after->meal).Bind(4, after->index).Bind(5, limit);
    } else {
        // Without a cursor the limit is the statement's first parameter, not its fifth.
        select.Bind(1, limit);
    }
    std::vector<PendingEntry> entries;
    while (true) {
        Result<bool> row = select.Step();
        // An error midway discards the rows read so far, so a caller never takes a partial page
        // for a full one.
        if (!row.Ok()) return R::Fail(row.error);
        if (!row.value) break;
        entries.push_back(PendingEntry{select.Int(0), select.Text(1), select.Text(2), select.Int(3)});
    }
    return R::Of(std::move(entries));
}

Result<int64_t> PendingCount(Store& store) {
    Result<Statement*> prepared = store.Prepare("SELECT count(*) FROM pending_submissions");
    if (!prepared.Ok()) return Result<int64_t>::Fail(prepared.error);
    Result<bool> row = prepared.value->Step();
    if (!row.Ok()) return Result<int64_t>::Fail(row.error);
    // The count is copied out before Reset, which ends the row it is read from. Only one step is
    // made here, so the statement is reset explicitly.
    const int64_t count = row.value ? prepared.value->Int(0) : 0;
    prepared.value->Reset();
    return Result<int64_t>::Of(count);
}

}  // namespace Core
