/*
 * Wraps libpq so that failures come back as Status or Result values and a PGresult is cleared
 * before the method that got it returns. Connect makes the object and Reconnect opens the session;
 * Setup then checks the server's encoding and sets the isolation level, so a reconnected session
 * is treated like a first one. Exec, Query and the COPY calls all work on that one session.
 * BeginCopy, PutCopy and EndCopy must follow each other in that order, with no other statement
 * between them.
 */
#include "core/PgConnection.h"

#include <libpq-fe.h>

namespace Core {
namespace {

// Replaces libpq's default processor, which prints. Setup installs it anew on each connection,
// since the setting ends with the connection it was made on.
void DropNotice(void*, const char*) {}

// libpq ends its messages with a newline, which would break the longer messages they are put into.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

// Lets libpq parse the address, so a URL and a key=value list both work, then joins the options
// that are set. An address with user u, password p and host h gives user=u and host=h only. One
// that cannot be parsed is not echoed, because a password might be anywhere in it.
std::string RedactedPostgresUrl(const std::string& url) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    if (!options) {
        if (error) PQfreemem(error);
        return "(a PostgreSQL address libpq cannot read)";
    }
    std::string text;
    // The array ends with an entry whose keyword is null.
    for (PQconninfoOption* option = options; option->keyword; ++option) {
        if (!option->val || !*option->val) continue;
        const std::string keyword = option->keyword;
        if (keyword == "password" || keyword == "sslpassword") continue;
        if (!text.empty()) text += ' ';
        text += keyword + "=" + option->val;
    }
    PQconninfoFree(options);
    return text.empty() ? std::string("(libpq's defaults)") : text;
}

// Appends to the line and adds no separator; the caller writes the tabs and the newline between
// fields. A value of backslash and N comes out with two backslashes, so COPY reads it as text and
// not as its null marker.
void AppendCopyField(std::string& line, std::string_view value) {
    for (char c : value) {
        switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '\t':
                line += "\\t";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            default:
                line += c;
        }
    }
}

Result<std::unique_ptr<PgConnection>> PgConnection::Connect(const std::string& url) {
    using R = Result<std::unique_ptr<PgConnection>>;
    // Owned from the start, so a failed Reconnect still has its half-open connection finished by
    // the destructor.
    std::unique_ptr<PgConnection> made(new PgConnection());
    made->url = url;
    if (Status status = made->Reconnect(); !status.Ok()) return R::Fail(status.error);
    return R::Of(std::move(made));
}

PgConnection::~PgConnection() {
    if (connection) PQfinish(connection);
}

// Ends the old session first, and with it that session's prepared statements, session locks and
// open transaction. After a failed attempt Lost() is true, so a later call may try again.
Status PgConnection::Reconnect() {
    if (connection) PQfinish(connection);
    // The address's own settings override these defaults.
    const char* keywords[] = {"connect_timeout",
                              "fallback_application_name",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "dbname",
                              nullptr};
    // Paired with the keywords by position. The last argument of PQconnectdbParams makes libpq
    // expand dbname as a whole address, and it stands last because later settings win. With these
    // keepalives a silent peer is given up after about 15 + 3 * 5 = 30 seconds.
    const char* values[] = {"10", "mealvillaged", "15", "5", "3", url.c_str(), nullptr};
    connection = PQconnectdbParams(keywords, values, 1);
    if (!connection) return Status::Fail("cannot reach PostgreSQL: out of memory");
    if (PQstatus(connection) != CONNECTION_OK) {
        const std::string error = Trimmed(PQerrorMessage(connection));
        return Status::Fail("cannot reach PostgreSQL at " + RedactedPostgresUrl(url) + ": " + error);
    }
    return Setup();
}

Status PgConnection::Setup() {
    PQsetNoticeProcessor(connection, &DropNotice, nullptr);
    if (PQsetClientEncoding(connection, "UTF8") != 0)
        return Status::Fail("PostgreSQL refused UTF8 as the client encoding");
    Result<std::vector<PgRow>> encoding = Query("SHOW server_encoding");
    if (!encoding.Ok()) return Status::Fail(encoding.error);
    // No row or a null counts as an unknown encoding and is refused below.
    const std::string server = encoding.value.empty() || !encoding.value[0][0] ? "" : *encoding.value[0][0];
    if (server != "UTF8") {
        return Status::Fail(Describe() + " uses the encoding " + server +
                            "; make it with UTF8 (CREATE DATABASE ... ENCODING 'UTF8' TEMPLATE template0)");
    }
    // The core's locks assume each statement sees what committed before it began.
    return Exec("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL READ COMMITTED");
}

// The accessors give null when there is no connection, hence the question marks.
std::string PgConnection::Describe() const {
    const char* db = PQdb(connection);
    const char* host = PQhost(connection);
    const char* port = PQport(connection);
    return std::string("PostgreSQL database ") + (db ? db : "?") + " on " + (host ? host : "?") + ":" +
           (port ? port : "?");
}

int PgConnection::BackendPid() const { return PQbackendPID(connection); }

// Reports what libpq noticed last and sends nothing, so a connection that broke while idle shows
// as lost only after a call on it has failed.
bool PgConnection::Lost() const { return !connection || PQstatus(connection) != CONNECTION_OK; }

// Goes from the most exact text to the least: the server's primary message, the result's whole
// message, then the connection's. Errors raised by libpq itself have no primary field. PutCopy
// passes null because it has no result.
std::string PgConnection::ErrorOf(const pg_result* result) const {
    if (result) {
        if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)) return primary;
        const std::string message = Trimmed(PQresultErrorMessage(result));
        if (!message.empty()) return message;
    }
    const std::string message = Trimmed(PQerrorMessage(connection));
    return message.empty() ? std::string("the connection to PostgreSQL failed") : message;
}

// Several statements in one text run as a single transaction unless the text has its own BEGIN and
// COMMIT. A null result from libpq has the status of a fatal error, so it fails here too.
Status PgConnection::Exec(std::string_view sql) {
    PGresult* result = PQexec(connection, std::string(sql).c_str());
    const ExecStatusType status = PQresultStatus(result);
    Status outcome = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK
                         ? Status::Success()
                         : Status::Fail("database error: " + ErrorOf(result));
    PQclear(result);
    return outcome;
}

Result<std::vector<PgRow>> PgConnection::Query(const std::string& sql, const std::vector<std::string>& params) {
    using R = Result<std::vector<PgRow>>;
    // Points into params, which lives until the call returns. The values travel apart from the SQL
    // and need no quoting.
    std::vector<const char*> values;
    for (const std::string& param : params) values.push_back(param.c_str());
    PGresult* result = PQexecParams(connection, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                    nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        R failed = R::Fail("database error: " + ErrorOf(result));
        PQclear(result);
        return failed;
    }
    std::vector<PgRow> rows;
    for (int row = 0; row < PQntuples(result); ++row) {
        PgRow line;
        for (int column = 0; column < PQnfields(result); ++column) {
            // libpq gives an empty string for a null, so only this test tells the two apart.
            if (PQgetisnull(result, row, column))
                line.emplace_back(std::nullopt);
            else
                line.emplace_back(std::string(PQgetvalue(result, row, column),
                                              static_cast<size_t>(PQgetlength(result, row, column))));
        }
        rows.push_back(std::move(line));
    }
    PQclear(result);
    return R::Of(std::move(rows));
}

// Success leaves the connection in copy mode until EndCopy.
Status PgConnection::BeginCopy(const std::string& sql) {
    PGresult* result = PQexec(connection, sql.c_str());
    Status outcome = PQresultStatus(result) == PGRES_COPY_IN ? Status::Success()
                                                             : Status::Fail("database error: " + ErrorOf(result));
    PQclear(result);
    return outcome;
}

Status PgConnection::PutCopy(std::string_view data) {
    // 1 means only that the data was queued; the server's complaint about a bad row comes out in
    // EndCopy.
    if (PQputCopyData(connection, data.data(), static_cast<int>(data.size())) != 1) {
        return Status::Fail("database error: " + ErrorOf(nullptr));
    }
    return Status::Success();
}

Status PgConnection::EndCopy() {
    if (PQputCopyEnd(connection, nullptr) != 1) return Status::Fail("database error: " + ErrorOf(nullptr));
    Status outcome = Status::Success();
    // Reads until null, or the connection would refuse the next statement. The first error is
    // kept.
    while (PGresult* result = PQgetResult(connection)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && outcome.Ok()) {
            outcome = Status::Fail("database error: " + ErrorOf(result));
        }
        PQclear(result);
    }
    return outcome;
}

}  // namespace Core
