#include "support/TestFolder.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace TestSupport {

namespace {

// This process's share of the temporary folder: two runs of the same test at once (two
// checkouts on one machine) must not remove each other's files. Removed when the process ends.
class ProcessFolder {
public:
    ProcessFolder() : path(std::filesystem::path(testing::TempDir()) / "mv_tests" / std::to_string(getpid())) {}
    ~ProcessFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ProcessFolder(const ProcessFolder&) = delete;
    ProcessFolder& operator=(const ProcessFolder&) = delete;

    const std::filesystem::path path;
};

}  // namespace

std::filesystem::path FreshTestFolder(const std::string& name) {
    static const ProcessFolder processFolder;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = test ? std::string(test->test_suite_name()) + "." + test->name() : "outside-a-test";
    if (!name.empty()) leaf += "." + name;
    const std::filesystem::path folder = processFolder.path / leaf;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

}  // namespace TestSupport
