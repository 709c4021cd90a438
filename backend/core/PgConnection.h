#pragma once
// One libpq connection: opened from a URL ("postgresql://...") or a key=value list, UTF-8,
// READ COMMITTED, server notices kept off standard error. Errors are values naming the
// database, never its password. Not thread-safe.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"

struct pg_conn;
struct pg_result;

namespace Core {

using PgRow = std::vector<std::optional<std::string>>;

class PgConnection {
public:
    static Result<std::unique_ptr<PgConnection>> Connect(const std::string& url);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    pg_conn* Raw() const { return connection; }
    // "database mv on /tmp/x:5432", for messages.
    std::string Describe() const;
    // The server process serving this connection; it names the sender of notifications.
    int BackendPid() const;
    // The connection is gone (the server ended it or the network failed).
    bool Lost() const;
    // Connects again with the same settings.
    Status Reconnect();

    // One or more statements without parameters or rows.
    Status Exec(std::string_view sql);
    // A statement's rows as text.
    Result<std::vector<PgRow>> Query(const std::string& sql, const std::vector<std::string>& params = {});

    // COPY ... FROM STDIN: begin, send the rows' text in pieces, end.
    Status BeginCopy(const std::string& sql);
    Status PutCopy(std::string_view data);
    Status EndCopy();

    // The error of a result (its primary message), or of the connection.
    std::string ErrorOf(const pg_result* result) const;

private:
    PgConnection() = default;
    Status Setup();

    pg_conn* connection = nullptr;
    std::string url;
};

// The URL or key=value list with any password left out, for messages.
std::string RedactedPostgresUrl(const std::string& url);

// The text form of a value inside COPY's text format (tabs, newlines, backslashes escaped).
void AppendCopyField(std::string& line, std::string_view value);

}  // namespace Core
