/*
 * Stores a change inside a record as a small row in node_edits, so the record's whole value in
 * nodes need not be written again. LogEdit adds an edit or returns false when the log would grow
 * too large for the record; EditsOf and EditsBetween read the edits back, and ApplyEdits replays
 * them in seq order on the parsed record. Rows with seq above 0 are edits, while the row with seq
 * 0 holds the log's running size and the record's base length. Triggers on nodes empty a record's
 * log when its row is written, because the edits apply only to the value they were made against.
 */
#include "core/RecordEdits.h"

namespace Core {
namespace {

// What an edit costs the record's log beyond its text: its row, the path's key and the
// work of applying it. It bounds how many edits a read may have to apply.
constexpr int64_t editOverhead = 256;

std::string Joined(const std::vector<std::string>& segments) {
    std::string joined;
    for (const std::string& segment : segments) {
        if (!joined.empty()) joined += '/';
        joined += segment;
    }
    return joined;
}

// Splits the key at its first slash only, so it always fills exactly two places, the second empty
// when there is no slash. Key "a/b" with "c/d" below gives a, b, c, d.
std::vector<std::string> RecordPath(const std::string& key, const std::string& below) {
    const size_t slash = key.find('/');
    std::vector<std::string> path{key.substr(0, slash), slash == std::string::npos ? "" : key.substr(slash + 1)};
    size_t start = 0;
    while (start <= below.size()) {
        const size_t end = below.find('/', start);
        path.push_back(below.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return path;
}

// Where a write at `path` goes in the record's log: a value written takes the place of what
// was logged at or below its path (dropped here), so that writing one child again and again
// keeps one edit, and the keys it makes keep the order the first of those gave them. That
// holds while only values were written since; a removal since may have pruned a node the
// first made, so the write then goes last, as does any removal. 0: last.
Result<int64_t> SupersededSlot(Store& store, const std::string& key, const std::string& path, bool written) {
    using R = Result<int64_t>;
    if (!written) return R::Of(0);
    // For path "a" the range runs from "a/" up to but not including "a0", so it takes in "a/x" and
    // leaves out "ab" and "a-b". This relies on comparison by bytes, which is why the PostgreSQL
    // columns use the "C" collation.
    const std::string below = path + "/";
    const std::string end = path + "0";  // '0' follows '/' in byte order
    Result<Statement*> first = store.Prepare(
        "SELECT min(seq) FROM node_edits WHERE record = ?1 AND seq > 0 AND (path = ?2 OR (path >= ?3 AND path < ?4))");
    if (!first.Ok()) return R::Fail(first.error);
    first.value->Bind(1, key).Bind(2, path).Bind(3, below).Bind(4, end);
    Result<bool> row = first.value->Step();
    if (!row.Ok()) return R::Fail(row.error);
    // min() over no rows still returns a row, holding NULL, so the null test is what finds that
    // nothing was logged there.
    if (!row.value || first.value->IsNull(0)) return R::Of(0);
    const int64_t slot = first.value->Int(0);
    first.value->Reset();
    // A NULL value marks a removal. The summary row has a NULL value too, but its seq 0 lies below
    // any slot, so it is not taken for one.
    Result<Statement*> removal =
        store.Prepare("SELECT 1 FROM node_edits WHERE record = ?1 AND seq >= ?2 AND value IS NULL LIMIT 1");
    if (!removal.Ok()) return R::Fail(removal.error);
    removal.value->Bind(1, key).Bind(2, slot);
    Result<bool> removed = removal.value->Step();
    if (!removed.Ok()) return R::Fail(removed.error);
    removal.value->Reset();
    if (removed.value) return R::Of(0);
    // Frees the slot for the caller's insert, which would otherwise clash with the primary key
    // (record, seq). With a/x at 1, b at 2 and a/y at 3, writing a deletes 1 and 3 and returns 1,
    // so a is still applied before b.
    Result<Statement*> superseded = store.Prepare(
        "DELETE FROM node_edits WHERE record = ?1 AND seq > 0 AND (path = ?2 OR (path >= ?3 AND path < ?4))");
    if (!superseded.Ok()) return R::Fail(superseded.error);
    if (Status status = superseded.value->Bind(1, key).Bind(2, path).Bind(3, below).Bind(4, end).Run(); !status.Ok())
        return R::Fail(status.error);
    return R::Of(slot);
}

// Expects the value in the column right after the path. A NULL there leaves the edit without a
// value, which means a removal.
RecordEdit EditOf(Statement& row, int pathColumn) {
    RecordEdit edit;
    edit.path = row.Text(pathColumn);
    if (!row.IsNull(pathColumn + 1)) edit.value = row.Text(pathColumn + 1);
    return edit;
}

}  // namespace

// The three triggers also delete the seq 0 row, so the next edit measures the record anew. The
// primary key serves reads in seq order, and the index on path serves the search for superseded
// edits.
const char* const sqliteRecordEditsSql = R"sql(
CREATE TABLE IF NOT EXISTS node_edits (record TEXT NOT NULL, seq INTEGER NOT NULL, path TEXT NOT NULL, value TEXT,
  size INTEGER NOT NULL, base INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (record, seq)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS node_edits_path ON node_edits (record, path);
CREATE TRIGGER IF NOT EXISTS record_rewritten_on_insert AFTER INSERT ON nodes
  BEGIN DELETE FROM node_edits WHERE record = NEW.path; END;
CREATE TRIGGER IF NOT EXISTS record_rewritten_on_update AFTER UPDATE ON nodes
  BEGIN DELETE FROM node_edits WHERE record = NEW.path; END;
CREATE TRIGGER IF NOT EXISTS record_rewritten_on_delete AFTER DELETE ON nodes
  BEGIN DELETE FROM node_edits WHERE record = OLD.path; END;
)sql";

// Other servers hear of an edit as of a write of its record's row: its log's own row changes
// with every edit.
const char* const pgRecordEditsSql = R"sql(
CREATE TABLE IF NOT EXISTS node_edits (record text COLLATE "C" NOT NULL, seq bigint NOT NULL,
  path text COLLATE "C" NOT NULL, value text, size bigint NOT NULL, base bigint NOT NULL DEFAULT 0,
  PRIMARY KEY (record, seq));
CREATE INDEX IF NOT EXISTS node_edits_path ON node_edits (record, path);
CREATE OR REPLACE FUNCTION mv_record_rewritten() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP <> 'INSERT' THEN
    DELETE FROM node_edits WHERE record = OLD.path;
  END IF;
  IF TG_OP <> 'DELETE' THEN
    DELETE FROM node_edits WHERE record = NEW.path;
  END IF;
  RETURN NULL;
END $$;
DROP TRIGGER IF EXISTS record_rewritten ON nodes;
CREATE TRIGGER record_rewritten AFTER INSERT OR UPDATE OR DELETE ON nodes
  FOR EACH ROW EXECUTE FUNCTION mv_record_rewritten();
CREATE OR REPLACE FUNCTION mv_record_edited() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  PERFORM pg_notify('mv_nodes', nextval('node_versions')::text || ' ' || NEW.record);
  RETURN NULL;
END $$;
DROP TRIGGER IF EXISTS record_edited ON node_edits;
CREATE TRIGGER record_edited AFTER INSERT OR UPDATE ON node_edits
  FOR EACH ROW WHEN (NEW.seq = 0) EXECUTE FUNCTION mv_record_edited();
)sql";

// Leaves out the summary row, which is not an edit, and returns the edits in the order ApplyEdits
// must replay them. A record without a log gives an empty list.
Result<std::vector<RecordEdit>> EditsOf(Store& store, const std::string& key) {
    using R = Result<std::vector<RecordEdit>>;
    Result<Statement*> statement =
        store.Prepare("SELECT path, value FROM node_edits WHERE record = ?1 AND seq > 0 ORDER BY seq");
    if (!statement.Ok()) return R::Fail(statement.error);
    Statement& select = *statement.value;
    select.Bind(1, key);
    std::vector<RecordEdit> edits;
    while (true) {
        Result<bool> row = select.Step();
        if (!row.Ok()) return R::Fail(row.error);
        if (!row.value) break;
        edits.push_back(EditOf(select, 0));
    }
    return R::Of(std::move(edits));
}

// Takes records from `from` up to but not including `to`; both empty means the whole table.
// Records without edits have no entry in the map.
Result<std::map<std::string, std::vector<RecordEdit>>> EditsBetween(Store& store, const std::string& from,
                                                                    const std::string& to) {
    using R = Result<std::map<std::string, std::vector<RecordEdit>>>;
    const bool all = from.empty() && to.empty();
    Result<Statement*> statement =
        all ? store.Prepare("SELECT record, path, value FROM node_edits WHERE seq > 0 ORDER BY record, seq")
            : store.Prepare(
                  "SELECT record, path, value FROM node_edits WHERE record >= ?1 AND record < ?2 AND seq > 0 "
                  "ORDER BY record, seq");
    if (!statement.Ok()) return R::Fail(statement.error);
    Statement& select = *statement.value;
    // The query for the whole table has no parameters to bind.
    if (!all) select.Bind(1, from).Bind(2, to);
    std::map<std::string, std::vector<RecordEdit>> edits;
    while (true) {
        Result<bool> row = select.Step();
        if (!row.Ok()) return R::Fail(row.error);
        if (!row.value) break;
        edits[select.Text(0)].push_back(EditOf(select, 1));
    }
    return R::Of(std::move(edits));
}

// Changes the record in place, so when a damaged edit makes it fail, the edits before that one
// have already been applied.
Status ApplyEdits(Json& record, const std::string& key, const std::vector<RecordEdit>& edits) {
    for (const RecordEdit& edit : edits) {
        std::optional<Json> value;
        if (edit.value) {
            // Parsing without exceptions gives a discarded value on bad text. The stored text null
            // is a written value, unlike a missing one, which reaches Place as an empty optional.
            value = Json::parse(*edit.value, nullptr, false);
            if (value->is_discarded()) return Status::Fail("stored change of " + key + " is damaged (not JSON)");
        }
        Place(record, RecordPath(key, edit.path), 2, std::move(value));
    }
    return Status::Success();
}

// Returns true when the edit is in the log, and false, with nothing changed, when the record has
// no row or its log would reach the base length. The steps are separate statements and no
// transaction is opened here, so undoing them after a failure is up to the caller.
Result<bool> LogEdit(Store& store, const std::string& key, const std::vector<std::string>& below,
                     const std::optional<std::string>& value) {
    using R = Result<bool>;
    Result<Statement*> statement = store.Prepare(
        "SELECT size, base, (SELECT max(seq) FROM node_edits WHERE record = ?1) FROM node_edits "
        "WHERE record = ?1 AND seq = 0");
    if (!statement.Ok()) return R::Fail(statement.error);
    Statement& summary = *statement.value;
    summary.Bind(1, key);
    Result<bool> found = summary.Step();
    if (!found.Ok()) return R::Fail(found.error);
    int64_t logged = 0;
    int64_t base = 0;
    int64_t last = 0;
    if (found.value) {
        logged = summary.Int(0);
        base = summary.Int(1);
        last = summary.Int(2);
        summary.Reset();
    } else {
        // No summary row means this is the log's first edit, so the base length comes from the
        // stored record itself.
        Result<Statement*> size = store.Prepare("SELECT length(value) FROM nodes WHERE path = ?1");
        if (!size.Ok()) return R::Fail(size.error);
        size.value->Bind(1, key);
        Result<bool> row = size.value->Step();
        if (!row.Ok()) return R::Fail(row.error);
        if (!row.value) return R::Of(false);
        base = size.value->Int(0);
        size.value->Reset();
    }
    const std::string path = Joined(below);
    const int64_t cost = static_cast<int64_t>(path.size() + (value ? value->size() : 0)) + editOverhead;
    // Must come before SupersededSlot, which deletes edits that a later false would lose. With a
    // base of 10000 and 9600 logged, a 3-byte path and 41-byte value cost 300 and fit at 9900; the
    // same edit again would make 10200 and is refused. A base of 256 or less never takes an edit,
    // since the overhead alone reaches it.
    if (logged + cost >= base) return R::Of(false);

    Result<int64_t> seq = SupersededSlot(store, key, path, value.has_value());
    if (!seq.Ok()) return R::Fail(seq.error);
    // The first edit gets 1, because last is 0 then and seq 0 belongs to the summary row.
    const int64_t slot = seq.value > 0 ? seq.value : last + 1;
    Result<Statement*> insert =
        store.Prepare("INSERT INTO node_edits (record, seq, path, value, size, base) VALUES (?1, ?2, ?3, ?4, ?5, 0)");
    if (!insert.Ok()) return R::Fail(insert.error);
    insert.value->Bind(1, key).Bind(2, slot).Bind(3, path).Bind(5, cost);
    if (value)
        insert.value->BindStatic(4, *value);
    else
        insert.value->BindNull(4);
    if (Status status = insert.value->Run(); !status.Ok()) return R::Fail(status.error);
    // On conflict only the size changes, so the base stays as the first edit found it. Sizes of
    // superseded edits are not taken off, so writing one child repeatedly still brings the log to
    // its limit. On PostgreSQL this row is also what fires the notice to other servers.
    Result<Statement*> sum = store.Prepare(
        "INSERT INTO node_edits (record, seq, path, value, size, base) VALUES (?1, 0, '', NULL, ?2, ?3) "
        "ON CONFLICT (record, seq) DO UPDATE SET size = excluded.size");
    if (!sum.Ok()) return R::Fail(sum.error);
    if (Status status = sum.value->Bind(1, key).Bind(2, logged + cost).Bind(3, base).Run(); !status.Ok())
        return R::Fail(status.error);
    return R::Of(true);
}

}  // namespace Core
