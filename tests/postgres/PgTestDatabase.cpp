/*
 * Gives a test a PostgreSQL database of its own on a cluster that is already running, and drops it
 * when the object goes. The cluster's address is the first line of a state file, which may hold
 * the reason why there is none instead. Create makes the database over a short connection to the
 * cluster, then opens the lasting one that Query uses, also on behalf of Disconnect.
 */
#include "PgTestDatabase.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace {

std::string StateFile() {
    const char* given = std::getenv("MV_TEST_POSTGRES");
    // A variable that is set but empty counts as not set.
    return given && *given ? given : MV_PG_STATE;
}

// The cluster's address, or "unavailable: why".
std::string ClusterLine() {
    std::ifstream in(StateFile());
    std::string line;
    if (!in || !std::getline(in, line) || line.empty()) {
        return "unavailable: no test cluster was started (" + StateFile() +
               " is missing; ctest starts one, or run scripts/pg-cluster start " + StateFile() + ")";
    }
    return line;
}

}  // namespace

std::string PgTestDatabase::Unavailable() {
    const std::string line = ClusterLine();
    // 13 is the length of "unavailable: ". An empty result means the tests can run.
    return line.starts_with("unavailable: ") ? "PostgreSQL tests skipped: " + line.substr(13) : "";
}

std::unique_ptr<PgTestDatabase> PgTestDatabase::Create(std::string& error) {
    error = Unavailable();
    if (!error.empty()) return nullptr;
    static std::atomic<int> made{0};
    std::unique_ptr<PgTestDatabase> database(new PgTestDatabase());
    database->cluster = ClusterLine();
    // The process id keeps test programs running side by side apart, and the counter the databases
    // within one: process 4321 makes mv_test_4321_0, then mv_test_4321_1.
    database->name = "mv_test_" + std::to_string(getpid()) + "_" + std::to_string(made++);
    Core::Result<std::unique_ptr<Core::PgConnection>> admin = Core::PgConnection::Connect(database->cluster);
    if (!admin.Ok()) {
        error = admin.error;
        return nullptr;
    }
    (void)admin.value->Exec("DROP DATABASE IF EXISTS " + database->name + " WITH (FORCE)");
    if (Core::Status made = admin.value->Exec("CREATE DATABASE " + database->name +
                                              " TEMPLATE template0 ENCODING 'UTF8' STRATEGY FILE_COPY");
        !made.Ok()) {
        error = made.error;
        return nullptr;
    }
    // Carries a name of its own, so that Disconnect("a") does not end the connection it works
    // through.
    Core::Result<std::unique_ptr<Core::PgConnection>> own = Core::PgConnection::Connect(database->Url("mv_test"));
    if (!own.Ok()) {
        error = own.error;
        return nullptr;
    }
    database->connection = std::move(own.value);
    return database;
}

PgTestDatabase::~PgTestDatabase() {
    connection.reset();
    Core::Result<std::unique_ptr<Core::PgConnection>> admin = Core::PgConnection::Connect(cluster);
    if (admin.Ok()) (void)admin.value->Exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

std::string PgTestDatabase::Url(const std::string& applicationName) const {
    // Adds key=value pairs, so the cluster's line must be in that form too.
    std::string url = cluster + " dbname=" + name;
    if (!applicationName.empty()) url += " application_name=" + applicationName;
    return url;
}

std::vector<Core::PgRow> PgTestDatabase::Query(const std::string& sql, const std::vector<std::string>& params) {
    Core::Result<std::vector<Core::PgRow>> rows = connection->Query(sql, params);
    EXPECT_TRUE(rows.Ok()) << sql << ": " << rows.error;
    return rows.value;
}

void PgTestDatabase::Disconnect(const std::string& applicationName) {
    // MATERIALIZED has the names picked out first, so that no other connection is ended while the
    // rows are being filtered.
    const std::vector<Core::PgRow> ended = Query(
        "WITH named AS MATERIALIZED (SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND "
        "application_name = $1) SELECT pid FROM named WHERE pg_terminate_backend(pid)",
        {applicationName});
    // pg_terminate_backend only asks; the connections are gone once their processes are.
    for (const Core::PgRow& row : ended) {
        int wait = 0;
        while (!Query("SELECT 1 FROM pg_stat_activity WHERE pid = $1", {row[0].value_or("0")}).empty()) {
            // 250 waits of 20 milliseconds allow each connection about five seconds.
            if (++wait == 250) {
                ADD_FAILURE() << "the connections of " << applicationName << " did not end";
                return;
            }
            usleep(20000);
        }
    }
}
