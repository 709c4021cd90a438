/*
 * Names the folder after the running test's suite and name, so that different tests do not share
 * one, then recreates it.
 */
#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace TestSupport {

std::filesystem::path FreshTestFolder(const std::string& name) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = test ? std::string(test->test_suite_name()) + "." + test->name() : "outside-a-test";
    if (!name.empty()) leaf += "." + name;
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "mv_tests" / leaf;
    // Errors are dropped here; a folder that could not be made shows when the test uses it.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

}  // namespace TestSupport
