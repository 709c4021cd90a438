/*
 * Runs tests against one backend through clients that either open the database file in this
 * process or speak HTTP to a child server. An answer is put on its client's queue and reaches the
 * test when that queue is run, so the helpers pump the queue until a callback has filled a local
 * and then return it as a plain value. SetUp has to come before NewClient, since the rest options
 * take their address from the running server. The operator's core opens the same database file
 * directly, which lets a test read or change what is stored without passing through a client.
 */
#include "TransportFixture.h"

#include <iostream>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/TestFolder.h"

namespace TransportTests {

std::string KindName(const testing::TestParamInfo<Kind>& info) { return info.param == Kind::Local ? "Local" : "Rest"; }

// NewClient sets one of the two pointers and leaves the other null, so one wait applies. It does
// not run the queue: answers that have arrived stay there, which tests use to order writes without
// delivering anything.
void Client::WaitForIdle() {
    if (local) local->WaitForIdle();
    if (rest) rest->WaitForIdle();
}

// The queue runs before `done` is asked, so a callback that already waits there counts on the
// first pass. The limit is checked last, so even a limit of zero gets one full try.
bool Client::Until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (true) {
        queue.RunPending();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The order matters: running the queue first would miss answers that arrive while the backend
// finishes its work.
void Client::Settle() {
    WaitForIdle();
    queue.RunPending();
}

// Blocks until the write is answered. A missing answer marks the test as failed but lets it go on,
// with "no answer" as the error the caller sees.
Cloud::BackendStatus Client::Set(const std::string& path, const std::string& json) {
    std::optional<Cloud::BackendStatus> status;
    backend->Set(path, json, [&](const Cloud::BackendStatus& s) { status = s; });
    EXPECT_TRUE(Until([&] { return status.has_value(); })) << "no answer to the write of " << path;
    return status.value_or(Cloud::BackendStatus{"no answer"});
}

Cloud::ValueResult Client::Get(const std::string& path) {
    std::optional<Cloud::ValueResult> read;
    backend->GetOnce(path, [&](const Cloud::ValueResult& r) { read = r; });
    EXPECT_TRUE(Until([&] { return read.has_value(); })) << "no answer to the read of " << path;
    return read.value_or(Cloud::ValueResult{"no answer", std::nullopt});
}

// Failed reads are skipped. A good read of an empty path is passed on as nullopt, so `wanted` has
// to cope with it.
bool Received::Has(const std::function<bool(const std::optional<std::string>&)>& wanted) const {
    for (const Cloud::ValueResult& value : values)
        if (value.Ok() && wanted(value.json)) return true;
    return false;
}

void TransportFixture::SetUp() {
    kind = GetParam();
    folder = TestSupport::FreshTestFolder();
    if (kind == Kind::Rest) {
        server = std::make_unique<TestSupport::ServerProcess>(folder / "server.sqlite", ServerOptions());
        std::string said;
        // A fatal failure here makes gtest skip the test body, so no test runs without its server;
        // TearDown still runs.
        ASSERT_TRUE(server->Start(said)) << said;
    }
}

void TransportFixture::TearDown() {
    // What the transports said helps to read a failure.
    if (HasFailure())
        for (const Engine::LogLine& line : logLines.Lines()) std::cerr << "  log: " << line.text << "\n";
    // Clients go while their server still runs, then the operator's core lets go of the database
    // file, and the child process ends last.
    clients.clear();
    operatorCore.reset();
    server.reset();
}

Cloud::RestBackendOptions TransportFixture::RestOptions(const std::filesystem::path& profile) const {
    Cloud::RestBackendOptions options;
    options.address = server->Address();
    options.profileFolder = profile;
    options.bucket = "mealvillage";
    // Short retry waits let a client that lost its server try again many times within the ten
    // seconds Until allows.
    options.firstRetry = std::chrono::milliseconds(50);
    options.longestRetry = std::chrono::milliseconds(500);
    options.requestTimeout = std::chrono::seconds(5);
    return options;
}

// The returned reference stays valid while more clients are added, because the vector holds
// pointers and the clients themselves do not move. It ends with DropClient or TearDown.
Client& TransportFixture::NewClient(const std::string& name) {
    auto client = std::make_unique<Client>();
    std::string error;
    if (kind == Kind::Local) {
        Cloud::LocalBackendOptions options;
        // Every local client opens the one database file: devices of one backend.
        options.profileFolder = folder / "local";
        options.fastPasswordHashing = true;
        options.keepSession = false;
        std::unique_ptr<Cloud::LocalBackend> local = Cloud::LocalBackend::Open(options, client->queue, log, error);
        EXPECT_TRUE(local) << error;
        // Taken before the move, which leaves the local pointer null. `backend` owns the object;
        // this one only reaches what the common interface lacks.
        client->local = local.get();
        client->backend = std::move(local);
    } else {
        // Each name has its own folder, so dropping a client and making one of the same name plays
        // a restart of the game on that device.
        std::unique_ptr<Cloud::RestBackend> rest =
            Cloud::RestBackend::Open(RestOptions(folder / ("device-" + name)), client->queue, log, error);
        EXPECT_TRUE(rest) << error;
        client->rest = rest.get();
        client->backend = std::move(rest);
    }
    clients.push_back(std::move(client));
    return *clients.back();
}

// Finds the client by its address and destroys it, so references to it end here. It returns
// straight after the erase, which makes the iterator invalid; an unknown client changes nothing.
void TransportFixture::DropClient(Client& client) {
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        if (it->get() != &client) continue;
        clients.erase(it);
        return;
    }
}

// Uses the same fixed password as SignIn, so a second client can sign in to the account. The id is
// empty if the account was not made.
std::string TransportFixture::SignUp(Client& client, const std::string& email) {
    std::optional<Cloud::AuthResult> made;
    client.backend->CreateAccount(email, "secret-123", [&](const Cloud::AuthResult& r) { made = r; });
    EXPECT_TRUE(client.Until([&] { return made.has_value(); }));
    EXPECT_TRUE(made && made->Ok()) << (made ? made->error : "no answer");
    client.userId = made && made->user ? made->user->id : "";
    return client.userId;
}

void TransportFixture::SignIn(Client& client, const std::string& email) {
    std::optional<Cloud::AuthResult> signedIn;
    client.backend->SignIn(email, "secret-123", [&](const Cloud::AuthResult& r) { signedIn = r; });
    EXPECT_TRUE(client.Until([&] { return signedIn.has_value(); }));
    EXPECT_TRUE(signedIn && signedIn->Ok()) << (signedIn ? signedIn->error : "no answer");
    client.userId = signedIn && signedIn->user ? signedIn->user->id : "";
}

// Returns after the first delivery, which may be a refusal as well as a value. `received` is
// filled by reference on later runs of the queue too, so it has to outlive them.
void TransportFixture::Subscribe(Client& client, const std::string& path, Received& received) {
    client.backend->Subscribe(path, [&received](const Cloud::ValueResult& r) { received.values.push_back(r); });
    EXPECT_TRUE(client.Until([&] { return !received.values.empty(); })) << "no first value of " << path;
}

// Opened on first use and kept until TearDown. It works on the file and not through the server, so
// it also answers while the server is down.
Core::BackendCore& TransportFixture::Operator() {
    if (!operatorCore) {
        Core::CoreOptions options;
        options.databaseFile =
            (kind == Kind::Local ? folder / "local" / "backend.sqlite" : server->DatabaseFile()).string();
        options.passwordCost = Core::PasswordCost::Minimum();
        Core::Result<std::unique_ptr<Core::BackendCore>> opened = Core::BackendCore::Open(std::move(options));
        EXPECT_TRUE(opened.Ok()) << opened.error;
        operatorCore = std::move(opened.value);
    }
    return *operatorCore;
}

// Parsing and dumping gives one compact form with sorted keys, so tests can compare with a literal
// such as {"coin":3} however the text was spaced when written. Nothing stored gives nullopt.
std::optional<std::string> TransportFixture::Stored(const std::string& path) {
    Core::Result<std::optional<std::string>> read = Operator().Get(Core::Identity::Admin(), path);
    EXPECT_TRUE(read.Ok()) << read.error;
    if (!read.value) return std::nullopt;
    return nlohmann::json::parse(*read.value).dump();
}

}  // namespace TransportTests
