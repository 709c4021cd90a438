#pragma once
// One server on loopback for the whole test program, over a core in memory, with a clock
// the tests move and a log they can read.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "HttpClient.h"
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
    std::unique_ptr<Server::Server> server;
    std::unique_ptr<Core::BackendCore> coreHandle;
    std::string base;
};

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
