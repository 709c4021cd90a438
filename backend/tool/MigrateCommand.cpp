/*
 * Copies a SQLite database and its folder of files into PostgreSQL, and commits only when the
 * counts on both sides agree. RunMigrate opens both stores, starts one transaction, creates the
 * schema or checks that the tables are empty, then hands each entry of a fixed table list to
 * CopyTable and the file bytes to CopyObjects. That list decides which tables CopyTable moves and
 * in what order. Errors travel up as Result or Status values and end as one message and a return
 * value of 1, with the transaction uncommitted.
 */
#include "tool/MigrateCommand.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <vector>

#include "common/Utf8.h"
#include "core/Accounts.h"
#include "core/PgStore.h"
#include "core/SqliteStore.h"

namespace Tool {
namespace {

using Core::Result;
using Core::Status;

// The column list serves both the SELECT from the file and the COPY into PostgreSQL, so the names
// must exist on both sides. realColumn counts from 0: in events, 2 is value, after id and name.
struct Table {
    const char* name;
    const char* columns;
    int realColumn = -1;    // a floating-point column, copied at full precision
    bool serialId = false;  // its id column continues in PostgreSQL where the file left off
};

// In an order that keeps references valid.
const Table tables[] = {
    {"accounts", "id, email, email_key, password_hash, display_name, photo_url, role, created"},
    {"social_links", "provider, subject, account_id"},
    {"sessions", "token_hash, refresh_hash, account_id, expires, refresh_expires"},
    {"nodes", "path, value"},
    {"node_edits", "record, seq, path, value, size, base"},  // after nodes, whose writes drop their edits
    {"files", "name, token, size, owner, created"},
    {"file_details", "name, details"},
    {"events", "id, name, value, params, time, user_id", 2, true},
    {"push_registrations", "installation, user_id, token, updated"},
    {"push_messages", "id, token, message, created", -1, true},
    {"outbox", "id, recipient, subject, body, created", -1, true},
    {"email_codes", "code_hash, account_id, expires"},
    {"verified_emails", "account_id, verified"},
    {"account_times", "account_id, password_updated, last_login, valid_since"},
    {"reset_codes", "code_hash, account_id, expires"},
    {"refreshed_tokens", "token_hash, refresh_hash, account_id, expires"},
};

// Counts the commas and adds one, so "path, value" gives 2. This holds for plain column names; an
// expression with a comma inside would count as two.
int ColumnCount(const char* columns) {
    int count = 1;
    for (const char* c = columns; *c; ++c) count += *c == ',';
    return count;
}

// Asks SQLite's own catalogue, so that a table the file lacks is told apart from a query that
// fails.
Result<bool> HasTable(Core::SqliteStore& file, const std::string& table) {
    Result<Core::Statement*> statement =
        file.Prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1");
    if (!statement.Ok()) return Result<bool>::Fail(statement.error);
    statement.value->Bind(1, table);
    Result<bool> row = statement.value->Step();
    if (!row.Ok()) return Result<bool>::Fail(row.error);
    const bool found = row.value && statement.value->Int(0) > 0;
    statement.value->Reset();
    return Result<bool>::Of(found);
}

Result<int64_t> Count(Core::Statement* statement) {
    Result<bool> row = statement->Step();
    if (!row.Ok()) return Result<int64_t>::Fail(row.error);
    const int64_t count = row.value ? statement->Int(0) : 0;
    statement->Reset();
    return Result<int64_t>::Of(count);
}

// The number arrives as text, hence the stoll. A table name cannot be a bound parameter, so it is
// joined into the SQL; the callers pass only names fixed in this code.
Result<int64_t> PgCount(Core::PgConnection& db, const std::string& table) {
    Result<std::vector<Core::PgRow>> rows = db.Query("SELECT count(*) FROM " + table);
    if (!rows.Ok()) return Result<int64_t>::Fail(rows.error);
    return Result<int64_t>::Of(std::stoll(rows.value.at(0).at(0).value_or("0")));
}

// Copies one table's rows; returns how many were sent.
Result<int64_t> CopyTable(Core::SqliteStore& file, Core::PgConnection& db, const Table& table) {
    using R = Result<int64_t>;
    const std::string select = std::string("SELECT ") + table.columns + " FROM " + table.name;
    Result<Core::Statement*> statement = file.Prepare(select.c_str());
    if (!statement.Ok()) return R::Fail(statement.error);
    // From here to EndCopy the connection is taken up by the copy, so no other command may run on
    // db in between.
    if (Status status = db.BeginCopy(std::string("COPY ") + table.name + " (" + table.columns + ") FROM STDIN");
        !status.Ok()) {
        return R::Fail(status.error);
    }
    const int columns = ColumnCount(table.columns);
    std::string chunk;
    int64_t rows = 0;
    // Builds PostgreSQL's COPY text format, with tabs between fields and a newline after each row.
    // A nodes row with path a and value 1 becomes a, a tab, 1 and a newline.
    while (true) {
        Result<bool> row = statement.value->Step();
        if (!row.Ok()) return R::Fail(row.error);
        if (!row.value) break;
        ++rows;
        for (int column = 0; column < columns; ++column) {
            if (column > 0) chunk += '\t';
            if (statement.value->IsNull(column)) {
                // This is COPY's mark for NULL. An empty text becomes an empty field instead,
                // which keeps the two distinct.
                chunk += "\\N";
                continue;
            }
            if (column == table.realColumn) {
                char number[32];
                // Seventeen significant digits bring a finite double back to exactly the same
                // value: 0.1 is written as 0.10000000000000001. The longest form, such as
                // -1.2345678901234567e-308, has 24 characters and fits the buffer.
                std::snprintf(number, sizeof number, "%.17g", statement.value->Real(column));
                chunk += number;
                continue;
            }
            const std::string text = statement.value->Text(column);
            // A zero byte is valid UTF-8, yet PostgreSQL text cannot hold it, so it is looked for
            // separately. One such row stops the migration instead of being skipped or altered.
            if (!Common::IsValidUtf8(text) || text.find('\0') != std::string::npos) {
                return R::Fail("row " + std::to_string(rows) + " of " + table.name +
                               " holds text that is not valid UTF-8 (PostgreSQL keeps UTF-8 only); mend or remove "
                               "it in the file first");
            }
            Core::AppendCopyField(chunk, text);
        }
        chunk += '\n';
        // Sends roughly 1 MiB (1048576 bytes) at a time, so a large table is not held in memory
        // whole. The test comes after a full row, so a chunk ends on a row boundary and may run a
        // little over.
        if (chunk.size() >= (1 << 20)) {
            if (Status status = db.PutCopy(chunk); !status.Ok()) return R::Fail(status.error);
            chunk.clear();
        }
    }
    statement.value->Reset();
    if (!chunk.empty()) {
        if (Status status = db.PutCopy(chunk); !status.Ok()) return R::Fail(status.error);
    }
    // PostgreSQL may refuse rows, over a duplicate key for instance, only when the copy ends, so
    // successful PutCopy calls do not yet prove that the rows are in.
    if (Status status = db.EndCopy(); !status.Ok()) return R::Fail(status.error);
    // COPY writes the ids itself and leaves the sequence where it was. Setting it to the highest
    // id, say 41, makes the next insert get 42. An empty table has no highest id and is left
    // alone.
    if (table.serialId && rows > 0) {
        if (Status status = db.Exec(std::string("SELECT setval(pg_get_serial_sequence('") + table.name +
                                    "', 'id'), (SELECT max(id) FROM " + table.name + "))");
            !status.Ok()) {
            return R::Fail(status.error);
        }
    }
    return R::Of(rows);
}

// Every object named in the files table, its bytes from the folder; how many were moved.
Result<int64_t> CopyObjects(Core::SqliteStore& file, Core::PgStore& target, const std::filesystem::path& folder) {
    using R = Result<int64_t>;
    Result<Core::Statement*> statement = file.Prepare("SELECT name FROM files ORDER BY name");
    if (!statement.Ok()) return R::Fail(statement.error);
    std::vector<std::string> names;
    while (true) {
        Result<bool> row = statement.value->Step();
        if (!row.Ok()) return R::Fail(row.error);
        if (!row.value) break;
        names.push_back(statement.value->Text(0));
    }
    statement.value->Reset();
    std::vector<std::string> missing;
    for (const std::string& name : names) {
        std::ifstream in(folder / name, std::ios::binary);
        if (!in) {
            // Goes on past a missing file so that the error can tell how many are missing in all.
            // Objects stored meanwhile are not kept, since the caller then returns without
            // committing.
            missing.push_back(name);
            continue;
        }
        std::ostringstream bytes;
        // Reads the whole file into memory. An empty file sets the fail bit of bytes, but str()
        // still gives an empty string, so it is stored as an empty object.
        bytes << in.rdbuf();
        if (Status status = target.PutObject(name, bytes.str()); !status.Ok()) return R::Fail(status.error);
    }
    if (!missing.empty()) {
        return R::Fail(std::to_string(missing.size()) + " of " + std::to_string(names.size()) +
                       " objects have no file in " + folder.string() + " (the first: " + missing.front() +
                       "); give the bucket folder with --files");
    }
    return R::Of(static_cast<int64_t>(names.size()));
}

int Fail(std::ostream& errors, const std::string& message) {
    errors << "mealvillaged: " << message << "\n";
    return 1;
}

}  // namespace

// CLI11 keeps references to these fields and fills them while parsing, so arguments must live at
// least until app has parsed the command line.
CLI::App* AddMigrateCommand(CLI::App& app, MigrateArguments& arguments) {
    CLI::App* migrate = app.add_subcommand("migrate", "move a SQLite database into an empty PostgreSQL database");
    migrate->add_option("--from", arguments.from, "the SQLite database file")->required();
    migrate->add_option("--to", arguments.to, "the PostgreSQL database (a libpq URL or key=value list)")->required();
    migrate->add_option("--files", arguments.filesFolder, "the file bucket's folder (default: <from>.files)");
    return migrate;
}

int RunMigrate(const MigrateArguments& arguments, std::ostream& out, std::ostream& errors) {
    // SQLite by default creates a database file that does not exist, so a mistyped path is caught
    // before Open.
    if (!std::filesystem::is_regular_file(arguments.from)) return Fail(errors, "no database file at " + arguments.from);
    Result<std::unique_ptr<Core::SqliteStore>> file = Core::SqliteStore::Open(arguments.from);
    if (!file.Ok()) return Fail(errors, file.error);
    if (file.value->IsNew()) return Fail(errors, arguments.from + " holds no Meal Village database");
    Result<std::unique_ptr<Core::PgStore>> target = Core::PgStore::Open(arguments.to);
    if (!target.Ok()) return Fail(errors, target.error);
    Core::PgStore& pg = *target.value;
    Core::PgConnection& db = pg.Connection();
    const std::string where = pg.Describe();

    // Taken before CreateSchema and kept, because the triggers are switched off and on again by
    // this same answer.
    const bool created = pg.IsNew();
    Core::Transaction transaction(pg);
    if (!transaction.Started().Ok()) return Fail(errors, transaction.Started().error);
    if (created) {
        if (Status status = pg.CreateSchema(); !status.Ok()) return Fail(errors, status.error);
    }
    // The account tables a core adds on opening, which a database made earlier may lack.
    Core::Accounts accountTables(pg, 0, 0);
    // Must come before the check for existing rows, since counting a table that does not exist
    // would fail.
    if (Status status = accountTables.EnsureSchema(); !status.Ok()) return Fail(errors, status.error);
    if (created) {
        // Nobody listens yet; a notice for each row copied would only fill the queue.
        if (Status status = db.Exec("ALTER TABLE nodes DISABLE TRIGGER nodes_written; "
                                    "ALTER TABLE push_messages DISABLE TRIGGER push_queued");
            !status.Ok()) {
            return Fail(errors, status.error);
        }
    } else {
        // An existing schema is accepted only while each listed table is empty, so copied rows
        // cannot mix or clash with older ones.
        for (const Table& table : tables) {
            Result<int64_t> rows = PgCount(db, table.name);
            if (!rows.Ok()) return Fail(errors, rows.error);
            if (rows.value > 0) {
                return Fail(errors, where + " holds data already (" + std::to_string(rows.value) + " rows in " +
                                        table.name + "); migrate into an empty database, before any server runs on it");
            }
        }
    }

    // A table the file lacks keeps inFile at 0, and PostgreSQL must then hold 0 rows as well for
    // the counts to agree.
    struct Counted {
        std::string what;
        int64_t inFile = 0;
        int64_t inPostgres = 0;
    };
    std::vector<Counted> counts;
    for (const Table& table : tables) {
        Result<bool> present = HasTable(*file.value, table.name);
        if (!present.Ok()) return Fail(errors, present.error);
        Counted counted{table.name};
        if (present.value) {
            Result<int64_t> copied = CopyTable(*file.value, db, table);
            if (!copied.Ok()) return Fail(errors, std::string("cannot move ") + table.name + ": " + copied.error);
            // The file is counted afresh instead of using the number CopyTable returns, so the
            // comparison rests on what each database holds.
            const std::string count = std::string("SELECT count(*) FROM ") + table.name;
            Result<Core::Statement*> statement = file.value->Prepare(count.c_str());
            if (!statement.Ok()) return Fail(errors, statement.error);
            Result<int64_t> inFile = Count(statement.value);
            if (!inFile.Ok()) return Fail(errors, inFile.error);
            counted.inFile = inFile.value;
        }
        Result<int64_t> inPostgres = PgCount(db, table.name);
        if (!inPostgres.Ok()) return Fail(errors, inPostgres.error);
        counted.inPostgres = inPostgres.value;
        counts.push_back(counted);
    }
    // The ending is added to the whole name, not swapped: data.sqlite leads to data.sqlite.files.
    const std::filesystem::path folder =
        std::filesystem::path(arguments.filesFolder.empty() ? arguments.from + ".files" : arguments.filesFolder);
    Result<int64_t> objects = CopyObjects(*file.value, pg, folder);
    if (!objects.Ok()) return Fail(errors, "cannot move the files: " + objects.error);
    Result<int64_t> storedObjects = PgCount(db, "file_objects");
    if (!storedObjects.Ok()) return Fail(errors, storedObjects.error);
    counts.push_back(Counted{"file objects", objects.value, storedObjects.value});
    if (created) {
        // Runs inside the same transaction, so the triggers are on again in the database that gets
        // committed.
        if (Status status = db.Exec("ALTER TABLE nodes ENABLE TRIGGER nodes_written; "
                                    "ALTER TABLE push_messages ENABLE TRIGGER push_queued");
            !status.Ok()) {
            return Fail(errors, status.error);
        }
    }

    bool same = true;
    out << std::left << std::setw(20) << "table" << std::right << std::setw(12) << "in the file" << std::setw(16)
        << "in PostgreSQL"
        << "\n";
    for (const Counted& counted : counts) {
        // A difference is remembered, but the loop goes on so that the whole table is printed
        // before the run fails.
        same = same && counted.inFile == counted.inPostgres;
        out << std::left << std::setw(20) << counted.what << std::right << std::setw(12) << counted.inFile
            << std::setw(16) << counted.inPostgres << (counted.inFile == counted.inPostgres ? "" : "  DIFFERENT")
            << "\n";
    }
    if (!same) return Fail(errors, "the counts differ; nothing was moved");
    if (Status status = transaction.Commit(); !status.Ok()) return Fail(errors, status.error);
    out << "moved " << arguments.from << " into " << where << "\n";
    return 0;
}

}  // namespace Tool
