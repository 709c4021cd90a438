#pragma once
// A core in memory (or in a temporary file) with a clock the test drives.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/BackendCore.h"

struct CoreFixture : testing::Test {
    int64_t now = 1700000000;
    std::unique_ptr<Core::BackendCore> core;

    Core::CoreOptions Options(const std::string& file = ":memory:");
    void SetUp() override;
    std::unique_ptr<Core::BackendCore> Open(Core::CoreOptions options);

    // Makes an account and returns its user id.
    std::string NewUser(const std::string& email);
    void AdminSet(const std::string& path, const std::string& json);
    std::optional<std::string> AdminGet(const std::string& path);
    // A fresh, empty folder under the test temp dir.
    static std::filesystem::path TempFolder(const std::string& name);
};

// Collects the notifications of one subscription.
struct Recorder {
    std::vector<std::optional<std::string>> values;
    Core::ValueCallback Callback() {
        return [this](const std::optional<std::string>& value) { values.push_back(value); };
    }
};
