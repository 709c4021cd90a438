/*
 * Builds the core that the tests run against and gives them short ways to act on it as the admin.
 * SetUp opens a fresh in-memory core before each test; a test that needs a file passes its own
 * Options to Open. Failures are reported through gtest inside the helpers, so a test need not
 * check them again.
 */
#include "CoreFixture.h"

#include "support/TestBuildingConfig.h"

Core::CoreOptions CoreFixture::Options(const std::string& file) {
    Core::CoreOptions options;
    options.databaseFile = file;
    options.passwordCost = Core::PasswordCost::Minimum();
    // Reads the fixture's field at each call, so a test moves time by assigning to it. The fixture
    // must outlive the core.
    options.now = [this] { return now; };
    options.buildingConfigFile = TestSupport::TestBuildingConfigFile();
    return options;
}

void CoreFixture::SetUp() { core = Open(Options()); }

std::unique_ptr<Core::BackendCore> CoreFixture::Open(Core::CoreOptions options) {
    auto opened = Core::BackendCore::Open(std::move(options));
    EXPECT_TRUE(opened.Ok()) << opened.error;
    return std::move(opened.value);
}

std::string CoreFixture::NewUser(const std::string& email) {
    auto session = core->CreateAccount(email, "secret123");
    EXPECT_TRUE(session.Ok()) << session.error;
    return session.value.user.id;
}

void CoreFixture::AdminSet(const std::string& path, const std::string& json) {
    const Core::Status status = core->Set(Core::Identity::Admin(), path, json);
    // ASSERT leaves only this helper; the calling test runs on after a failure.
    ASSERT_TRUE(status.Ok()) << status.error;
}

std::optional<std::string> CoreFixture::AdminGet(const std::string& path) {
    auto value = core->Get(Core::Identity::Admin(), path);
    EXPECT_TRUE(value.Ok()) << value.error;
    return value.value;
}

std::filesystem::path CoreFixture::TempFolder(const std::string& name) {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    // The suite and test names keep tests that use the same folder name apart.
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "mv_backend_tests" /
                                         (std::string(test->test_suite_name()) + "." + test->name() + "." + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}
