/*
 * Builds the world the framework fixtures derive from, calling ResetProcessState at both ends of
 * each test. MakeActor puts an Actor on a new node and Run steps frames; handlers and the destroy
 * hook append to one Journal, which tests read to check order. The duringA and beforeDestroy
 * callbacks let a test act from inside a handler.
 */
#pragma once
// A runtime with the framework's templates, a log capture, and a small StageActorSimplify
// whose handlers write "<label>.<handler>:<data>" into a shared journal.
#include <any>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "framework/FrameworkTemplates.h"
#include "framework/StageActorSimplify.h"
#include "support/ProcessState.h"

namespace FrameworkTests {

using Journal = std::vector<std::string>;

inline Engine::RuntimeOptions TestOptions() {
    Engine::RuntimeOptions options;
    options.seed = 7;
    return options;
}

// Message names are process-wide: each test uses its own.
inline std::string MsgName(const std::string& base) {
    // Null outside a running test, so call this from a test body or a fixture. "coins" becomes
    // "coins/MsgDispatcherTest.NamesAreCaseSensitive".
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return base + "/" + test->test_suite_name() + "." + test->name();
}

inline std::string DataText(const std::any& data) {
    if (!data.has_value()) return "none";
    // The pointer form gives null on a type mismatch instead of throwing. The match is exact: a
    // const char* or a long ends up as "?".
    if (const int* number = std::any_cast<int>(&data)) return std::to_string(*number);
    if (const std::string* text = std::any_cast<std::string>(&data)) return *text;
    return "?";
}

class Actor : public Lumenkit::StageActorSimplify {
public:
    Actor(Journal& journal, std::string label) : journal(journal), label(std::move(label)) {}

    void OnA(const std::any& data) {
        // Written before the callback, so the entry is there even when duringA throws.
        journal.push_back(label + ".A:" + DataText(data));
        if (duringA) duringA();
    }
    void OnB(const std::any& data) { journal.push_back(label + ".B:" + DataText(data)); }

    std::function<void()> duringA;
    std::function<void()> beforeDestroy;

protected:
    void OnBeforeDestroy() override {
        journal.push_back(label + ".OnBeforeDestroy");
        if (beforeDestroy) beforeDestroy();
    }

private:
    Journal& journal;
    std::string label;
};

class FrameworkTest : public ::testing::Test {
protected:
    FrameworkTest() {
        // Members are built before this body runs, so the runtime already exists here; members of
        // derived fixtures, such as their actors, come after it.
        TestSupport::ResetProcessState();
        Lumenkit::RegisterFrameworkTemplates(runtime);
    }
    ~FrameworkTest() override { TestSupport::ResetProcessState(); }

    Actor* MakeActor(const std::string& label, Engine::Node* parent = nullptr) {
        return runtime.CreateNode(label, parent)->AddComponent<Actor>(journal, label);
    }
    void Run(int frames, float dt) {
        for (int i = 0; i < frames; ++i) runtime.Step(dt);
    }

    Journal journal;  // outlives the runtime, whose end still runs hooks
    Engine::Runtime runtime{TestOptions()};
    Engine::LogCapture capture{runtime.GetLog()};
};

}  // namespace FrameworkTests
