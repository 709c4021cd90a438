/*
 * Builds the single server the HTTP tests talk to, together with the core and storage behind it,
 * and the small request helpers around it. TestServer::Get creates it on first use: the server
 * listens first, the core is then opened with the address that gave, and only then does the server
 * run over the core. Clock offset and log are static, so servers started from Options() elsewhere
 * share them with this one. OnPostgres decides the kind of storage, both for this core and for the
 * databases NewStorage hands to tests that open their own.
 */
#include "ServerFixture.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

std::atomic<int64_t> TestServer::offset{0};
std::mutex TestServer::logMutex;
std::vector<std::string> TestServer::logLines;

int64_t TestServer::Now() {
    const int64_t system =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The clock is the real one plus an offset, so it keeps running after AdvanceClock. The offset
    // is atomic because server threads may read it while a test moves it.
    return system + offset.load();
}

Server::ServerOptions TestServer::Options() {
    Server::ServerOptions options;
    options.host = "127.0.0.1";
    // Port 0 lets the system pick a free port, so several servers can run side by side. Ask the
    // server for its address after Listen.
    options.port = 0;
    options.bucket = "test-bucket";
    options.keepAliveInterval = std::chrono::milliseconds(300);
    options.requestTimeout = std::chrono::milliseconds(1500);
    options.now = &TestServer::Now;
    // The lambda captures nothing and writes to static members, so it stays valid in copies of the
    // options. The lock pairs with the one in LogLines, which returns a copy.
    options.log = [](const std::string& line) {
        std::lock_guard lock(logMutex);
        logLines.push_back(line);
    };
    return options;
}

bool OnPostgres() {
    const char* storage = std::getenv("MV_TEST_STORAGE");
    return storage && std::string(storage) == "postgres";
}

namespace {

// Every test of a PostgreSQL run skips when there is no cluster to run on.
class StorageEnvironment : public testing::Environment {
public:
    void SetUp() override {
        if (!OnPostgres()) return;
        if (const std::string why = PgTestDatabase::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    }
};

// The initialiser registers the environment before main runs the tests. GoogleTest takes ownership
// of the object, so it must not be deleted here.
testing::Environment* const storageEnvironment = testing::AddGlobalTestEnvironment(new StorageEnvironment);

}  // namespace

void TestStorage::Into(Core::CoreOptions& options) const {
    if (database)
        options.postgresUrl = database->Url();
    else
        options.databaseFile = file;
}

std::vector<std::string> TestStorage::Arguments() const {
    if (database) return {"--postgres", database->Url()};
    return {"--db", file};
}

std::string TestStorage::ShellArguments() const {
    std::string text;
    // Each argument gets its own single quotes, with a space before all but the first: a file
    // /tmp/t/db.sqlite gives '--db' '/tmp/t/db.sqlite'.
    for (const std::string& argument : Arguments()) text += (text.empty() ? "'" : " '") + argument + "'";
    return text;
}

TestStorage NewStorage(const std::filesystem::path& folder) {
    TestStorage storage;
    if (!OnPostgres()) {
        storage.file = (folder / "db.sqlite").string();
        return storage;
    }
    std::string error;
    storage.database = PgTestDatabase::Create(error);
    if (!storage.database) throw std::runtime_error("no test database: " + error);
    return storage;
}

TestServer& TestServer::Get() {
    static TestServer instance;
    return instance;
}

TestServer::TestServer() {
    // Listening comes before opening the core because the port is unknown until then, and the core
    // needs DownloadAddressBase() to spell its download addresses.
    Core::Result<std::unique_ptr<Server::Server>> listening = Server::Server::Listen(Options());
    if (!listening.Ok()) throw std::runtime_error(listening.error);
    server = std::move(listening.value);
    base = server->BaseUrl();

    bucket = std::filesystem::temp_directory_path() / ("mv_server_bucket_" + std::to_string(getpid()));
    std::filesystem::remove_all(bucket);
    Core::CoreOptions options;
    if (OnPostgres()) {
        std::string error;
        database = PgTestDatabase::Create(error);
        if (!database) throw std::runtime_error("no test database: " + error);
        options.postgresUrl = database->Url();
    }
    options.passwordCost = Core::PasswordCost::Minimum();
    options.now = &TestServer::Now;
    options.bucketFolder = bucket;
    options.downloadAddressBase = server->DownloadAddressBase();
    verifier = std::make_shared<Core::DevSocialVerifier>("server tests");
    options.socialVerifier = verifier;
    options.seedJson = R"({"database": {"Version": "1.0", "QuestConstants": {"default_id": {"week": 1}}}})";
    Core::Result<std::unique_ptr<Core::BackendCore>> opened = Core::BackendCore::Open(std::move(options));
    if (!opened.Ok()) throw std::runtime_error(opened.error);
    coreHandle = std::move(opened.value);
    if (Core::Status running = server->Run(*coreHandle); !running.Ok()) throw std::runtime_error(running.error);
}

TestServer::~TestServer() {
    // The server uses the core and the core uses the database, so they go in that order. Left to
    // the members' own destruction, the core would go before the server, as it is declared after
    // it.
    server->Stop();
    server.reset();
    coreHandle.reset();
    database.reset();
    std::error_code ignored;
    std::filesystem::remove_all(bucket, ignored);
}

std::vector<std::string> TestServer::LogLines() {
    std::lock_guard lock(logMutex);
    return logLines;
}

std::string DbUrl(const std::string& path, const std::string& idToken) {
    std::string url = TestServer::Get().Base() + "/" + path + ".json";
    if (!idToken.empty()) url += "?auth=" + idToken;
    return url;
}

std::string AccountsUrl(const std::string& action) {
    return TestServer::Get().Base() + "/v1/accounts:" + action + "?key=test";
}

Account SignUp(const std::string& email) {
    const HttpResponse response = Post(
        AccountsUrl("signUp"), Json{{"email", email}, {"password", "secret-123"}, {"returnSecureToken", true}}.dump());
    EXPECT_EQ(response.status, 200) << response.body;
    const Json body = Body(response);
    Account account;
    // An answer that is an object without these fields leaves them empty instead of throwing.
    account.id = body.value("localId", "");
    account.idToken = body.value("idToken", "");
    account.refreshToken = body.value("refreshToken", "");
    account.email = email;
    return account;
}

void WriteRecord(const Account& account, const Json& record) {
    const HttpResponse response = Put(DbUrl("PlayerData/" + account.id, account.idToken), record.dump());
    ASSERT_EQ(response.status, 200) << response.body;
}

// With exceptions turned off, text that is not JSON gives a discarded value. It is not an object,
// so AccountError answers "" for it.
Json Body(const HttpResponse& response) { return Json::parse(response.body, nullptr, false); }

std::string AccountError(const HttpResponse& response) {
    const Json body = Body(response);
    if (!body.is_object() || !body.contains("error")) return "";
    return body["error"].value("message", "");
}
