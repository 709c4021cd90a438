/*
 * Exercises Common::FindDataFolder against real directories under a temporary root whose name
 * carries the process id. The fixture lays out an install prefix and a separate checkout as paths,
 * and each case creates only the trees it needs before the lookup. A successful lookup is judged
 * by its folder, a failed one by its empty folder and by the places its error names.
 */
#include "common/DataFolder.h"

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct DataFolderTest : testing::Test {
    fs::path root = fs::path(testing::TempDir()) / ("mv_data_" + std::to_string(::getpid()));
    // Only the parent folder is created, never this file, so the lookup has to work from the path
    // alone: from prefix/bin/mealvillage to prefix/share/mealvillage/assets.
    fs::path program = root / "prefix/bin/mealvillage";
    fs::path installed = root / "prefix/share/mealvillage/assets";
    fs::path checkout = root / "checkout";

    void SetUp() override { fs::create_directories(program.parent_path()); }
    void TearDown() override { fs::remove_all(root); }
};

TEST_F(DataFolderTest, TheInstalledTreeComesFirstAndTheCheckoutServesTheBuildFolder) {
    struct Case {
        const char* name;
        bool installedThere;
        bool checkoutThere;
        bool checkoutLeftOut;
        std::optional<fs::path> found;
    };
    const Case cases[] = {
        {"installed only", true, false, false, installed},
        {"both: the installed tree wins", true, true, false, installed},
        {"build folder: the checkout", false, true, false, checkout / "assets"},
        {"checkout left out", false, true, true, std::nullopt},
        {"neither", false, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // The rows share one fixture, so both trees go first. Otherwise the installed folder of
        // the first row would still win in the build folder row.
        fs::remove_all(installed);
        fs::remove_all(checkout);
        if (c.installedThere) fs::create_directories(installed);
        if (c.checkoutThere) fs::create_directories(checkout / "assets");
        const auto lookup =
            Common::FindDataFolder("assets", program, c.checkoutLeftOut ? std::nullopt : std::optional(checkout));
        if (c.found) {
            EXPECT_TRUE(lookup.Found()) << c.name << ": " << lookup.error;
            EXPECT_EQ(lookup.folder, *c.found) << c.name;
        } else {
            EXPECT_FALSE(lookup.Found()) << c.name;
            EXPECT_TRUE(lookup.folder.empty()) << c.name;
            EXPECT_NE(lookup.error.find(installed.string()), std::string::npos) << c.name << ": " << lookup.error;
            const std::string mentioned = c.checkoutLeftOut ? "MV_IGNORE_CHECKOUT" : (checkout / "assets").string();
            EXPECT_NE(lookup.error.find(mentioned), std::string::npos) << c.name << ": " << lookup.error;
        }
    }
}

TEST_F(DataFolderTest, AFileInTheWayIsNoFolder) {
    fs::create_directories(installed.parent_path());
    // The temporary stream closes at the end of this statement, so the file is there before the
    // lookup runs.
    std::ofstream(installed) << "not a folder";
    EXPECT_FALSE(Common::FindDataFolder("assets", program, std::nullopt).Found());
}

}  // namespace
