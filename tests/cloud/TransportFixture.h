#pragma once
// Clients of one backend on either transport: local (backend cores on one database file in
// this process) or rest (RestBackends against a `mealvillaged serve` child process on
// loopback). Each client has its own completion queue, so a test decides when what a client
// received reaches it.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/Backend.h"
#include "cloud/LocalBackend.h"
#include "cloud/RestBackend.h"
#include "core/BackendCore.h"
#include "engine/CompletionQueue.h"
#include "engine/Log.h"
#include "support/ServerProcess.h"

namespace TransportTests {

enum class Kind { Local, Rest };
std::string KindName(const testing::TestParamInfo<Kind>& info);

struct Client {
    Engine::CompletionQueue queue;
    std::unique_ptr<Cloud::Backend> backend;
    Cloud::LocalBackend* local = nullptr;
    Cloud::RestBackend* rest = nullptr;
    std::string userId;

    void WaitForIdle();
    // Runs what arrived until `done` holds; false after ten seconds.
    bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Runs what arrived once the backend is idle.
    void Settle();

    Cloud::BackendStatus Set(const std::string& path, const std::string& json);
    Cloud::ValueResult Get(const std::string& path);
};

// Values a subscription delivered, in order.
struct Received {
    std::vector<Cloud::ValueResult> values;
    std::optional<std::string> Last() const { return values.empty() ? std::nullopt : values.back().json; }
    bool Has(const std::function<bool(const std::optional<std::string>&)>& wanted) const;
};

class TransportFixture : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override;
    void TearDown() override;

    // rest: options of the server after --listen.
    virtual std::vector<std::string> ServerOptions() const { return {"--keep-alive", "1", "--bucket", "mealvillage"}; }
    virtual Cloud::RestBackendOptions RestOptions(const std::filesystem::path& profile) const;

    // A client on its own profile folder `name` (the same name: the same device).
    Client& NewClient(const std::string& name);
    void DropClient(Client& client);
    // A new account, signed in on the client.
    std::string SignUp(Client& client, const std::string& email);
    void SignIn(Client& client, const std::string& email);
    void Subscribe(Client& client, const std::string& path, Received& received);

    // The database as the operator reads and writes it, beside the running backend.
    Core::BackendCore& Operator();
    std::optional<std::string> Stored(const std::string& path);

    Kind kind = Kind::Local;
    std::filesystem::path folder;
    std::unique_ptr<TestSupport::ServerProcess> server;
    Engine::Log log;
    Engine::LogCapture logLines{log};
    std::vector<std::unique_ptr<Client>> clients;
    std::unique_ptr<Core::BackendCore> operatorCore;
};

}  // namespace TransportTests
