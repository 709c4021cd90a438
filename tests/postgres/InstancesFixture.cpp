/*
 * Stands up servers that share one newly made PostgreSQL database and talks to them over HTTP.
 * SetUp makes the database, Start adds a server with its core, and SignUp posts to one of them.
 * TearDown stops the servers, then lets go of the cores, then of the database they are connected
 * to. ServeProcess does the like with a child process, whose address it reads from what the child
 * prints. Start reads the database's address, so it needs a SetUp that neither skipped nor failed.
 */
#include "InstancesFixture.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>

extern char** environ;

// Path and token go in unescaped, so callers pass text fit for a URL: "PlayerData/p1" with token
// "t" gives base + "/PlayerData/p1.json?auth=t".
std::string Instance::DbUrl(const std::string& path, const std::string& idToken) const {
    return base + "/" + path + ".json" + (idToken.empty() ? "" : "?auth=" + idToken);
}

void InstancesFixture::SetUp() {
    // GTEST_SKIP returns from this function alone; a derived SetUp has to ask IsSkipped() before
    // it goes on.
    if (const std::string why = PgTestDatabase::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    std::string error;
    database = PgTestDatabase::Create(error);
    ASSERT_TRUE(database) << error;
}

void InstancesFixture::TearDown() {
    for (auto& instance : instances) instance->server->Stop();
    instances.clear();
    database.reset();
}

Core::CoreOptions InstancesFixture::Options(const std::string& applicationName) const {
    Core::CoreOptions options;
    options.postgresUrl = database->Url(applicationName);
    options.passwordCost = Core::PasswordCost::Minimum();
    options.seedJson = R"({"database": {"Version": "1.0"}})";
    return options;
}

Instance& InstancesFixture::Start(const std::string& name) {
    auto instance = std::make_unique<Instance>();
    Server::ServerOptions serverOptions;
    serverOptions.keepAliveInterval = std::chrono::milliseconds(500);
    serverOptions.log = [](const std::string&) {};
    // Listening comes before the core is opened, because the core's options need the download
    // address, which the listening server supplies. Run then joins the two.
    Core::Result<std::unique_ptr<Server::Server>> server = Server::Server::Listen(serverOptions);
    EXPECT_TRUE(server.Ok()) << server.error;
    instance->server = std::move(server.value);
    instance->base = instance->server->BaseUrl();
    Core::CoreOptions options = Options(name);
    options.downloadAddressBase = instance->server->DownloadAddressBase();
    Core::Result<std::unique_ptr<Core::BackendCore>> core = Core::BackendCore::Open(std::move(options));
    EXPECT_TRUE(core.Ok()) << core.error;
    instance->core = std::move(core.value);
    EXPECT_TRUE(instance->server->Run(*instance->core).Ok());
    instances.push_back(std::move(instance));
    // The vector holds pointers, so this reference stays good when later calls make the vector
    // grow.
    return *instances.back();
}

SignedUp InstancesFixture::SignUp(const Instance& instance, const std::string& email) {
    const HttpResponse response =
        Post(instance.base + "/v1/accounts:signUp", Json{{"email", email}, {"password", "secret-123"}}.dump());
    EXPECT_EQ(response.status, 200) << response.body;
    const Json body = Json::parse(response.body, nullptr, false);
    return SignedUp{body.value("localId", ""), body.value("idToken", ""), body.value("refreshToken", "")};
}

// Returns once the child has printed its address, or with an empty base when the pipe or the spawn
// fails, the child's output ends, or 20 seconds pass. posix_spawn does not search PATH, so the
// first argument must be the program's path.
ServeProcess::ServeProcess(const std::vector<std::string>& arguments) {
    int ends[2];
    if (pipe(ends) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    // With this end still open here, read would never report the end of output after the child
    // exits.
    close(ends[1]);
    output = ends[0];
    const std::regex serving("serving on (http://127\\.0\\.0\\.1:[0-9]+)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char buffer[512];
    while (pid != 0 && std::chrono::steady_clock::now() < deadline) {
        std::smatch found;
        if (std::regex_search(said, found, serving)) {
            base = found[1].str();
            return;
        }
        pollfd readable{output, POLLIN, 0};
        // Waking at least every 200 ms lets the loop check its deadline even when the child prints
        // nothing.
        if (poll(&readable, 1, 200) <= 0) continue;
        const ssize_t n = read(output, buffer, sizeof buffer);
        if (n <= 0) return;
        said.append(buffer, static_cast<size_t>(n));
    }
}

ServeProcess::~ServeProcess() {
    Kill();
    if (output >= 0) close(output);
}

void ServeProcess::Kill() {
    // kill(0, ...) would signal the tests' own process group. The check also lets the destructor
    // run after an explicit Kill.
    if (pid == 0) return;
    kill(pid, SIGKILL);
    // Collects the ended child, so it does not stay behind as a zombie.
    waitpid(pid, nullptr, 0);
    pid = 0;
}
