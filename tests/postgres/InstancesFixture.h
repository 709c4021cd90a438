#pragma once
// Several servers over one PostgreSQL database of the tests' cluster, as an operator runs
// them for scale: each with a core of its own, in this process (Instance) or as a
// `mealvillaged serve --postgres` child (ServeProcess). Tests skip, saying why, when there
// is no cluster.
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "HttpClient.h"
#include "PgTestDatabase.h"
#include "core/BackendCore.h"
#include "server/Server.h"

using Json = nlohmann::json;

struct Instance {
    std::unique_ptr<Core::BackendCore> core;
    std::unique_ptr<Server::Server> server;
    std::string base;

    std::string DbUrl(const std::string& path, const std::string& idToken) const;
};

struct SignedUp {
    std::string id;
    std::string idToken;
    std::string refreshToken;
};

class InstancesFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    Core::CoreOptions Options(const std::string& applicationName) const;
    // A core and a server on loopback over the test's database; its connections carry `name`.
    Instance& Start(const std::string& name);
    SignedUp SignUp(const Instance& instance, const std::string& email);

    std::unique_ptr<PgTestDatabase> database;
    std::vector<std::unique_ptr<Instance>> instances;
};

// `mealvillaged serve` as a child process, killed at the end unless it already ended.
class ServeProcess {
public:
    explicit ServeProcess(const std::vector<std::string>& arguments);
    ~ServeProcess();
    // The address it serves on; empty (and `said` what it printed) when it did not start.
    const std::string& Base() const { return base; }
    const std::string& Said() const { return said; }
    void Kill();

private:
    pid_t pid = 0;
    int output = -1;
    std::string said;
    std::string base;
};
