/*
 * Checks how game settings are put together from a JSON file, environment variables and
 * command-line flags, and what the error says when input is refused. The fixture writes a
 * temporary file for the test, and Load passes it on with the flags and a lookup over an in-memory
 * map, so the machine's real environment cannot affect those cases. One test reads the default
 * settings file instead, and the last checks how setting names map to variable names.
 */
#include "cloud/GameSettings.h"

#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

struct GameSettingsTest : testing::Test {
    // One file per test and process: CTest runs the cases in parallel.
    std::filesystem::path file = std::filesystem::path(testing::TempDir()) /
                                 ("mv_settings_" + std::to_string(::getpid()) + "_" +
                                  testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
    // What Load's lookup can see. A name missing here reads as not set, which differs from a
    // variable set to an empty text.
    std::map<std::string, std::string> environment;

    // The temporary stream closes at the end of the statement, so the text is on disk before Load
    // reads it. An earlier text in the file is replaced.
    void Write(const std::string& text) { std::ofstream(file) << text; }
    GameSettingsResult Load(const std::map<std::string, std::string>& flags = {}) {
        return LoadGameSettings(file, flags, [this](const std::string& name) -> std::optional<std::string> {
            const auto found = environment.find(name);
            return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
        });
    }
    void TearDown() override { std::filesystem::remove(file); }
};

TEST_F(GameSettingsTest, TheDeployedFileReads) {
    // No flags and no lookup are given, so the values checked below have to come from the file or
    // from defaults.
    const GameSettingsResult result = LoadGameSettings(DefaultGameSettingsFile(), {}, {});
    ASSERT_TRUE(result.Ok()) << result.error;
    EXPECT_FALSE(result.settings->houseAccountEmail.empty());
    EXPECT_TRUE(result.settings->MyStorageBucket.starts_with("gs://"));
}

TEST_F(GameSettingsTest, EnvironmentOverridesTheFileAndFlagsOverrideBoth) {
    // The key "other" is no setting, yet the load must succeed: unknown keys are tolerated in the
    // file, while an unknown flag is refused in the next test.
    Write(R"({"houseAccountEmail":"file@x.dev","guestEmailDomain":"file.dev","storePageLink":"https://s","other":1})");
    environment = {{"MV_HOUSE_ACCOUNT_EMAIL", "env@x.dev"}, {"MV_GUEST_EMAIL_DOMAIN", "env.dev"}};
    const GameSettingsResult result = Load({{"guestEmailDomain", "flag.dev"}, {"socialIdentity", "fay@x.dev"}});
    ASSERT_TRUE(result.Ok()) << result.error;
    EXPECT_EQ(result.settings->houseAccountEmail, "env@x.dev");
    EXPECT_EQ(result.settings->guestEmailDomain, "flag.dev");
    EXPECT_EQ(result.settings->storePageLink, "https://s");
    EXPECT_EQ(result.settings->socialIdentity, "fay@x.dev");
    // None of the three sources gives backendAddress, so this is its default.
    EXPECT_EQ(result.settings->backendAddress, "local");
}

TEST_F(GameSettingsTest, BadInputIsRefusedWithWhereToFixIt) {
    struct Case {
        std::string file;
        std::map<std::string, std::string> flags;
        std::string errorPart;
    };
    const std::vector<Case> cases = {
        {R"([1,2])", {}, "is not a JSON object"},
        {R"({"houseAccountEmail":5})", {}, "houseAccountEmail"},
        {R"({"MyStorageBucket":"https://bucket"})", {}, "gs://BUCKET/"},
        {R"({})", {{"noSuchSetting", "x"}}, "no setting named noSuchSetting"},
        {R"({})", {{"socialIdentity", "nobody"}}, "--social-identity"},
    };
    for (const Case& c : cases) {
        Write(c.file);
        const GameSettingsResult result = Load(c.flags);
        EXPECT_FALSE(result.Ok()) << c.file;
        EXPECT_NE(result.error.find(c.errorPart), std::string::npos) << result.error;
    }
    // The last case needs a path with no file behind it. TearDown removes it again, which is no
    // error for a missing file.
    std::filesystem::remove(file);
    const GameSettingsResult missing = Load();
    EXPECT_NE(missing.error.find("--settings FILE"), std::string::npos) << missing.error;
}

TEST(GameSettingNames, EnvironmentNames) {
    // The leading "My" does not reach the variable's name: MyStorageBucket gives
    // MV_STORAGE_BUCKET, not MV_MY_STORAGE_BUCKET.
    EXPECT_EQ(SettingEnvironmentName("MyStorageBucket"), "MV_STORAGE_BUCKET");
    EXPECT_EQ(SettingEnvironmentName("debugAccountPassword"), "MV_DEBUG_ACCOUNT_PASSWORD");
    EXPECT_EQ(SettingEnvironmentName("nope"), "");
}

}  // namespace
