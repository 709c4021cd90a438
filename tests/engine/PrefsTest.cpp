#include "engine/Prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/Log.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class PrefsTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "mv-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    Log log;
};

TEST_F(PrefsTest, ValuesSurviveARestartWithTheirTypes) {
    {
        Prefs prefs(folder, log);
        prefs.SetInt("FIRSTTIMEOPENING", 0);
        prefs.SetInt("low", INT32_MIN);
        prefs.SetFloat("TimeOnExit", 0.1f);
        prefs.SetString("playerId", "p-42 \"quoted\" ünï");
        prefs.SetString("gone", "x");
        prefs.DeleteKey("gone");
    }
    Prefs prefs(folder, log);
    EXPECT_EQ(prefs.GetInt("FIRSTTIMEOPENING", 1), 0);
    EXPECT_EQ(prefs.GetInt("low"), INT32_MIN);
    EXPECT_EQ(prefs.GetFloat("TimeOnExit"), 0.1f);
    EXPECT_EQ(prefs.GetString("playerId"), "p-42 \"quoted\" ünï");
    EXPECT_FALSE(prefs.HasKey("gone"));
    // Another type under the key reads as the fallback.
    EXPECT_EQ(prefs.GetInt("TimeOnExit", 7), 7);
    EXPECT_EQ(prefs.GetString("FIRSTTIMEOPENING", "none"), "none");
    EXPECT_FALSE(fs::exists(folder / "prefs.json.tmp"));
}

TEST_F(PrefsTest, UnusualFloatsSurviveARestart) {
    const float values[] = {-0.0f, 1e-45f, std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    {
        Prefs prefs(folder, log);
        for (size_t i = 0; i < std::size(values); ++i) prefs.SetFloat("f" + std::to_string(i), values[i]);
        prefs.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    }
    Prefs prefs(folder, log);
    for (size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(prefs.GetFloat("f" + std::to_string(i)), values[i]);
    EXPECT_TRUE(std::isnan(prefs.GetFloat("nan")));
}

TEST_F(PrefsTest, DamagedFileIsReportedMovedAsideAndTheStoreStartsEmpty) {
    const std::string damaged[] = {
        "{\"format\":1,\"values\":{\"a\":{\"int\":",               // cut short
        "[1, 2, 3]",                                               // not an object
        "{\"format\":\"1\",\"values\":{}}",                        // format of the wrong type
        "{\"format\":1,\"values\":{\"a\":{\"int\":\"x\"}}}",       // value of the wrong type
        "{\"format\":1,\"values\":{\"a\":{\"int\":4294967296}}}",  // beyond int32
        "{\"format\":1,\"values\":{\"a\":{\"float\":1e300}}}",     // beyond float
        "{\"format\":1,\"values\":{\"a\":{\"bool\":true}}}",       // unknown type
    };
    const fs::path file = folder / "prefs.json";
    int n = 0;
    for (const auto& text : damaged) {
        SCOPED_TRACE(text);
        ++n;
        WriteText(file, text);
        LogCapture capture(log);
        Prefs prefs(folder, log);
        EXPECT_FALSE(prefs.HasKey("a"));
        auto aside = folder / ("prefs.json.corrupt-" + std::to_string(n));
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_EQ(ReadText(aside), text);
        EXPECT_FALSE(fs::exists(file));
        auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::Warning);
        EXPECT_NE(lines[0].text.find(file.string()), std::string::npos) << lines[0].text;
        EXPECT_NE(lines[0].text.find(aside.string()), std::string::npos) << lines[0].text;

        // The fresh store saves normally again.
        prefs.SetInt("b", 1);
        EXPECT_EQ(Prefs(folder, log).GetInt("b"), 1);
        fs::remove(file);
    }
}

TEST_F(PrefsTest, ProtectedValuesAreNotStoredInClear) {
    const std::string secret = "Pa55-w0rd-for-the-test";
    {
        Prefs prefs(folder, log);
        prefs.SetString("e", "player@example.com");
        prefs.Protected().Set("p", secret);
        prefs.Protected().Set("guest_password", secret + "-guest");
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        EXPECT_EQ(ReadText(entry.path()).find(secret), std::string::npos) << entry.path();
    }
    Prefs prefs(folder, log);
    EXPECT_EQ(prefs.Protected().Get("p"), secret);
    EXPECT_EQ(prefs.Protected().Get("guest_password"), secret + "-guest");
    EXPECT_FALSE(prefs.HasKey("p"));
}

TEST_F(PrefsTest, KeyFileIsOwnerOnly) {
    ProtectedStore store(folder, log);
    store.Set("p", "x");
    struct stat info {};
    ASSERT_EQ(stat((folder / ProtectedStore::KeyFileName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((folder / ProtectedStore::FileName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(PrefsTest, EachSaveUsesAFreshNonce) {
    ProtectedStore store(folder, log);
    store.Set("p", "same");
    auto first = ReadText(folder / ProtectedStore::FileName);
    store.Set("p", "same");
    EXPECT_NE(ReadText(folder / ProtectedStore::FileName), first);
}

TEST_F(PrefsTest, DeleteAllClearsBothStoresForGood) {
    {
        Prefs prefs(folder, log);
        prefs.SetString("playerId", "abc");
        prefs.SetInt("q000000m", 3);
        prefs.Protected().Set("p", "secret");
        prefs.DeleteAll();
        EXPECT_FALSE(prefs.HasKey("playerId"));
        EXPECT_FALSE(prefs.Protected().Get("p"));
    }
    Prefs prefs(folder, log);
    EXPECT_FALSE(prefs.HasKey("playerId"));
    EXPECT_FALSE(prefs.HasKey("q000000m"));
    EXPECT_FALSE(prefs.Protected().Get("p"));
}

TEST_F(PrefsTest, UnreadableProtectedStoreIsMovedAsideWithoutLeakingValues) {
    const std::string secret = "do-not-log-me";
    struct Damage {
        const char* what;
        void (*apply)(const fs::path& folder);
    };
    const Damage damages[] = {
        {"a flipped byte",
         [](const fs::path& f) {
             auto text = ReadText(f / ProtectedStore::FileName);
             text.back() = static_cast<char>(text.back() ^ 1);
             WriteText(f / ProtectedStore::FileName, text);
         }},
        {"a cut file", [](const fs::path& f) { WriteText(f / ProtectedStore::FileName, "MVPS"); }},
        {"another key", [](const fs::path& f) { WriteText(f / ProtectedStore::KeyFileName, std::string(32, 'k')); }},
        {"a lost key", [](const fs::path& f) { fs::remove(f / ProtectedStore::KeyFileName); }},
        {"a damaged key", [](const fs::path& f) { WriteText(f / ProtectedStore::KeyFileName, "short"); }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        ProtectedStore(folder, log).Set("p", secret);
        damage.apply(folder);

        LogCapture capture(log);
        ProtectedStore store(folder, log);
        EXPECT_FALSE(store.Get("p"));
        EXPECT_TRUE(fs::exists(folder / "protected.bin.corrupt-1"));
        auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::Warning);
        EXPECT_NE(lines[0].text.find((folder / ProtectedStore::FileName).string()), std::string::npos);
        EXPECT_EQ(lines[0].text.find(secret), std::string::npos);

        // Usable again, with a working key.
        store.Set("p", "new");
        EXPECT_EQ(ProtectedStore(folder, log).Get("p"), "new");
    }
}

TEST_F(PrefsTest, EmptyFolderKeepsEverythingInMemory) {
    Prefs prefs({}, log);
    prefs.SetInt("a", 1);
    prefs.Protected().Set("p", "x");
    EXPECT_EQ(prefs.GetInt("a"), 1);
    EXPECT_EQ(prefs.Protected().Get("p"), "x");
    EXPECT_EQ(Prefs({}, log).GetInt("a", 5), 5);
}

}  // namespace
}  // namespace Engine
