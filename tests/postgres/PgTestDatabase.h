#pragma once
// A database of its own on the tests' PostgreSQL cluster (the one scripts/pg-cluster started
// for CTest; MV_TEST_POSTGRES names its state file), dropped when the object goes.
#include <memory>
#include <string>
#include <vector>

#include "core/PgConnection.h"

class PgTestDatabase {
public:
    // Why the tests' cluster cannot be used; empty when it can.
    static std::string Unavailable();
    // A new, empty database; none (and `error` set) when that fails.
    static std::unique_ptr<PgTestDatabase> Create(std::string& error);
    ~PgTestDatabase();

    // The database's libpq address; with `applicationName`, its connections carry that name.
    std::string Url(const std::string& applicationName = "") const;
    // Runs SQL in the database (not through any core); fails the test on an error.
    std::vector<Core::PgRow> Query(const std::string& sql, const std::vector<std::string>& params = {});
    // Ends every connection to the database that names itself `applicationName`, and waits
    // until they are gone.
    void Disconnect(const std::string& applicationName);

private:
    PgTestDatabase() = default;
    std::string cluster;  // the cluster's address, on its maintenance database
    std::string name;
    std::unique_ptr<Core::PgConnection> connection;
};
