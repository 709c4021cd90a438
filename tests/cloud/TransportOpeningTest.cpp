// What a transport refuses to open with: an address that is no HTTP server's, a profile
// folder that cannot be made.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cloud/TransportOpening.h"

namespace {

// The check edits the address in place and returns the reason for a refusal, empty if it accepts.
// Both slashes of the first case go, and the ftp address loses its slash although it is refused.
TEST(TransportOpening, AddressesLoseTheirTrailingSlashAndMustBeHttp) {
    struct Case {
        const char* given;
        const char* kept;
        bool serves;
    };
    for (const Case& c : {Case{"http://127.0.0.1:8080//", "http://127.0.0.1:8080", true},
                          Case{"https://meal.example", "https://meal.example", true},
                          Case{"ftp://meal.example/", "ftp://meal.example", false}, Case{"", "", false}}) {
        std::string address = c.given;
        const std::string refused = Cloud::CheckServerAddress(address);
        EXPECT_EQ(address, c.kept) << c.given;
        EXPECT_EQ(refused.empty(), c.serves) << c.given << ": " << refused;
    }
}

// No folder can be made below a regular file, so this fails without needing special permissions.
// Only the start of the message is compared, because what follows may differ between systems.
TEST(TransportOpening, AProfileFolderUnderAFileIsRefusedWithItsName) {
    const std::filesystem::path file = testing::TempDir() + "transport-opening-file";
    std::ofstream(file) << "not a folder";
    const std::string refused = Cloud::MakeProfileFolder(file / "profile");
    EXPECT_TRUE(refused.starts_with("cannot make the profile folder " + (file / "profile").string())) << refused;
    // An empty path is accepted without an error.
    EXPECT_EQ(Cloud::MakeProfileFolder({}), "");
    std::filesystem::remove(file);
}

}  // namespace
