// The order of the frame's phases and what crosses threads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "LifecycleProbe.h"
#include "engine/CompletionQueue.h"
#include "engine/Input.h"
#include "engine/Log.h"

namespace EngineTests {
namespace {

using ::testing::ElementsAre;

// The journal is shared by lifecycle probes and callbacks, so one list shows how hooks,
// completions and delays follow each other.
class FrameLoopTest : public ::testing::Test {
protected:
    Journal journal;  // outlives the runtime, whose end still reports hooks
    Engine::Runtime runtime{TestOptions()};
};

TEST_F(FrameLoopTest, CompletionsFromAnotherThreadRunInArrivalOrderAtPhaseTwo) {
    auto* probe = runtime.CreateNode("N")->AddComponent<LifecycleProbe>(journal, "A");
    (void)probe;
    // Removes what the probe's creation wrote, leaving only entries made from here on.
    journal.clear();
    const auto frameThread = std::this_thread::get_id();
    std::vector<std::thread::id> ranOn;
    // The worker only posts. The tasks write to the journal later on the frame thread, so it needs
    // no lock, and the label is copied because the loop moves on.
    std::thread worker([&] {
        for (const char* label : {"first", "second", "third"})
            runtime.Completions().Post([&, label] {
                journal.push_back(label);
                ranOn.push_back(std::this_thread::get_id());
            });
    });
    // Joined before the step, so all three tasks are waiting when the frame starts.
    worker.join();
    EXPECT_THAT(journal, ElementsAre()) << "nothing runs until the frame";
    runtime.Step(0.1f);
    EXPECT_THAT(journal, ElementsAre("first", "second", "third", "A.Start", "A.Update"));
    EXPECT_THAT(ranOn, ElementsAre(frameThread, frameThread, frameThread));
}

// Holding the inner task back keeps completions that post further ones from stretching a single
// frame.
TEST_F(FrameLoopTest, CompletionPostedByACompletionWaitsForTheNextFrame) {
    runtime.Completions().Post([&] {
        journal.push_back("outer@" + std::to_string(runtime.GetTime().frameCount));
        runtime.Completions().Post([&] { journal.push_back("inner@" + std::to_string(runtime.GetTime().frameCount)); });
    });
    runtime.Step(0.1f);
    runtime.Step(0.1f);
    EXPECT_THAT(journal, ElementsAre("outer@1", "inner@2"));
}

TEST_F(FrameLoopTest, ThrowingCompletionIsLoggedAndTheRestRun) {
    Engine::LogCapture capture(runtime.GetLog());
    runtime.Completions().Post([] { throw std::runtime_error("backend said no"); });
    runtime.Completions().Post([&] { journal.push_back("next"); });
    runtime.Step(0.1f);
    EXPECT_THAT(journal, ElementsAre("next"));
    EXPECT_TRUE(capture.ContainsPart(Engine::LogLevel::Error, "backend said no"));
}

// Frame 1 only prepares: Start posts a completion and a zero delay, which both wait for frame 2.
// In frame 2 Update asks for a delay, a destroy and a scene load, and the journal shows when each
// is carried out. The delay made there is missing from the list, as it cannot run before frame 3.
TEST_F(FrameLoopTest, PhasesRunInOrderUpdateDelaysDestroyLoad) {
    runtime.RegisterScene("Next", [&](Engine::Runtime&) { journal.push_back("scene built"); });
    // Created before the driver, so its Update is expected first.
    auto* doomed = runtime.CreateNode("Doomed")->AddComponent<LifecycleProbe>(journal, "D");
    auto* probe = runtime.CreateNode("Driver")->AddComponent<LifecycleProbe>(journal, "A");
    // Keeps the driver through the scene load. Otherwise its own disable and destroy hooks would
    // be expected in the journal as well.
    probe->GetNode()->DontDestroyOnLoad();
    probe->onStart = [&] {
        runtime.Completions().Post([&] { journal.push_back("completion"); });
        probe->Delay(0, [&] { journal.push_back("delay"); });
    };
    probe->onUpdate = [&] {
        if (runtime.GetTime().frameCount != 2) return;
        probe->Delay(0, [&] { journal.push_back("too late for this frame"); });
        runtime.Destroy(doomed->GetNode());
        runtime.LoadScene("Next");
    };
    runtime.Step(0.1f);
    // Drops the entries of frame 1, so the comparison covers frame 2 alone.
    journal.clear();
    runtime.Step(0.1f);
    EXPECT_THAT(journal, ElementsAre("completion", "D.Update", "A.Update", "delay", "D.OnDisable", "D.OnDestroy",
                                     "scene built"));
}

// The key is not released, so it still counts as held after the second frame. Only the moment of
// pressing is limited to the first.
TEST_F(FrameLoopTest, KeyEdgesLastOneFrame) {
    auto* probe = runtime.CreateNode("N")->AddComponent<LifecycleProbe>(journal, "A");
    std::vector<bool> downInUpdate;
    probe->onUpdate = [&] { downInUpdate.push_back(runtime.GetInput().GetKeyDown(Engine::KeyCode::Q)); };
    runtime.GetInput().PressKey(Engine::KeyCode::Q);
    runtime.Step(0.1f);
    runtime.Step(0.1f);
    EXPECT_THAT(downInUpdate, ElementsAre(true, false));
    EXPECT_TRUE(runtime.GetInput().GetKey(Engine::KeyCode::Q));
}

// A negative or undefined duration still counts as a frame but moves no time, so game time cannot
// run backwards or turn into a value that is not a number.
TEST_F(FrameLoopTest, BadFrameTimesCountAsZero) {
    runtime.Step(-1);
    runtime.Step(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(runtime.GetTime().frameCount, 2);
    EXPECT_DOUBLE_EQ(runtime.GetTime().time, 0);
}

TEST_F(FrameLoopTest, StepFromInsideAFrameIsRefused) {
    Engine::LogCapture capture(runtime.GetLog());
    auto* probe = runtime.CreateNode("N")->AddComponent<LifecycleProbe>(journal, "A");
    // If this were obeyed, the inner step would call Update again and the calls would nest without
    // end. The frame count of 1 shows that the inner call did not start a frame.
    probe->onUpdate = [&] { runtime.Step(1); };
    runtime.Step(0.1f);
    EXPECT_EQ(runtime.GetTime().frameCount, 1);
    EXPECT_TRUE(capture.ContainsPart(Engine::LogLevel::Error, "Runtime::Step called from inside a frame"));
}

}  // namespace
}  // namespace EngineTests
