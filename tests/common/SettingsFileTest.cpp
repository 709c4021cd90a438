/*
 * Writes settings text to a temporary file and reads it back through ReadSettingsFile, with a map
 * standing in for the process environment so that real variables cannot change a result. The cases
 * check which source wins for a setting, that a refused file yields an error and no values, and
 * how setting names map to variable names.
 */
#include "common/SettingsFile.h"

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

namespace {

using Environment = std::map<std::string, std::string>;

// Reads the text as a settings file of its own (CTest runs the cases in parallel).
Common::SettingsFileRead ReadText(const std::optional<std::string>& text, const Environment& environment = {},
                                  std::string* fileName = nullptr) {
    // The process id keeps parallel test processes apart, and the counter keeps reads within one
    // process apart.
    static int made = 0;
    const auto file = std::filesystem::path(testing::TempDir()) /
                      ("mv_settings_file_" + std::to_string(::getpid()) + "_" + std::to_string(++made) + ".json");
    // Without text no file is made, which is the missing-file case. The temporary stream closes at
    // the end of the statement, so the text is on disk before it is read.
    if (text) std::ofstream(file) << *text;
    if (fileName) *fileName = file.string();
    auto read = Common::ReadSettingsFile(file, [&](const std::string& name) -> std::optional<std::string> {
        const auto found = environment.find(name);
        return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
    });
    // Removing a file that was not made only returns false, so the missing-file case passes here
    // too.
    std::filesystem::remove(file);
    return read;
}

TEST(SettingsFileTest, TextValuesThenTheirEnvironmentVariables) {
    const Common::SettingsFileRead read = ReadText(
        R"({"houseAccountEmail":"file@x.dev","storePageLink":null,"debugAccountPassword":"from-file",
                     "unrelated":[1,2],"comment":7})",
        {{"MV_DEBUG_ACCOUNT_PASSWORD", "from-env"}, {"MV_GUEST_EMAIL_DOMAIN", "env.dev"}, {"MV_NOT_A_SETTING", "x"}});
    ASSERT_TRUE(read.Ok()) << read.error;
    // The password is in both places and the environment wins; the guest domain comes from the
    // environment alone. The null link, the unknown keys with their non-text values and the
    // unknown variable are left out without an error.
    const std::map<std::string, std::string> expected = {
        {"houseAccountEmail", "file@x.dev"}, {"debugAccountPassword", "from-env"}, {"guestEmailDomain", "env.dev"}};
    EXPECT_EQ(read.values, expected);
}

// Refusal is all or nothing: in the third case the email is good, but the numeric password still
// leaves values empty. The error must also name the file.
TEST(SettingsFileTest, BadFilesAreRefusedWithWhereToFixIt) {
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {"[1,2]", "is not a JSON object"},
        {"{\"houseAccountEmail\":", "is not a JSON object"},
        {R"({"houseAccountEmail":"a@b.dev","debugAccountPassword":12345})", "debugAccountPassword in "},
        {std::nullopt, "give one with --settings FILE"},
    };
    for (const auto& [text, fragment] : cases) {
        std::string file;
        const Common::SettingsFileRead read = ReadText(text, {}, &file);
        EXPECT_FALSE(read.Ok()) << text.value_or("(no file)");
        EXPECT_TRUE(read.values.empty()) << read.error;
        EXPECT_NE(read.error.find(fragment), std::string::npos) << read.error;
        EXPECT_NE(read.error.find(file), std::string::npos) << read.error;
    }
}

TEST(SettingEnvironmentNames, EverySettingHasOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"MyStorageBucket", "MV_STORAGE_BUCKET"},
        {"houseAccountEmail", "MV_HOUSE_ACCOUNT_EMAIL"},
        {"backendAddress", "MV_BACKEND_ADDRESS"},
        {"socialIdentity", "MV_SOCIAL_IDENTITY"},
        {"nope", ""},
    };
    // The names are not a plain respelling: MyStorageBucket loses its My, while houseAccountEmail
    // keeps all its words.
    for (const auto& [setting, variable] : cases) EXPECT_EQ(Common::SettingEnvironmentName(setting), variable);
}

}  // namespace
