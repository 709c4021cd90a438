#pragma once
// One server on loopback for the whole test program, with a clock the tests move and a log
// they can read, over a core on the storage under test: in memory (SQLite), or on a
// database of its own on the tests' PostgreSQL cluster when MV_TEST_STORAGE is "postgres"
// (CTest runs every test on both). Without a cluster the PostgreSQL run skips, saying why.
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "HttpClient.h"
#include "PgTestDatabase.h"
#include "core/BackendCore.h"
#include "server/Server.h"

using Json = nlohmann::json;

struct Account {
    std::string id;
    std::string idToken;
    std::string refreshToken;
    std::string email;
};

class TestServer {
public:
    static TestServer& Get();
    ~TestServer();

    Core::BackendCore& core() { return *coreHandle; }
    Core::DevSocialVerifier& social() { return *verifier; }
    uint16_t Port() const { return server->Port(); }
    const std::string& Base() const { return base; }
    void AdvanceClock(int64_t seconds) { offset += seconds; }
    std::vector<std::string> LogLines();

    // Options the tests' server runs with; other tests start variants from them.
    static Server::ServerOptions Options();
    static int64_t Now();

private:
    TestServer();
    static std::atomic<int64_t> offset;
    static std::mutex logMutex;
    static std::vector<std::string> logLines;

    std::shared_ptr<Core::DevSocialVerifier> verifier;
    std::unique_ptr<PgTestDatabase> database;
    std::unique_ptr<Server::Server> server;
    std::unique_ptr<Core::BackendCore> coreHandle;
    std::string base;
    std::filesystem::path bucket;  // the uploads of this run, removed with the server
};

// The storage of this run of the tests.
bool OnPostgres();

// A new, empty database on the storage under test, for a test that opens cores or runs the
// tool itself: a file in `folder`, or a database of its own on the cluster.
struct TestStorage {
    std::string file;
    std::unique_ptr<PgTestDatabase> database;

    void Into(Core::CoreOptions& options) const;
    // mealvillaged's options that name it ("--db FILE" or "--postgres URL"), quoted for a shell.
    std::string ShellArguments() const;
    std::vector<std::string> Arguments() const;
};
TestStorage NewStorage(const std::filesystem::path& folder);

// The address of a database path with a token.
std::string DbUrl(const std::string& path, const std::string& idToken = "");
std::string AccountsUrl(const std::string& action);

// A new account through the HTTP sign-up; fails the test when it does not work.
Account SignUp(const std::string& email);
// The caller's record as a player's game writes it.
void WriteRecord(const Account& account, const Json& record);

Json Body(const HttpResponse& response);
// The error name of an accounts answer ("EMAIL_EXISTS", ...).
std::string AccountError(const HttpResponse& response);
