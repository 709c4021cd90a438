#pragma once
#include <filesystem>
#include <string>

namespace TestSupport {

// An empty folder of the running test's own, made afresh, under the test temporary folder in
// a part of this process's own (removed when it ends); `name` tells several of one test apart.
std::filesystem::path FreshTestFolder(const std::string& name = "");

}  // namespace TestSupport
