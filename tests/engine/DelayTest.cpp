// Delayed calls and timed sequences on game time, frame by frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LifecycleProbe.h"
#include "engine/Log.h"
#include "support/CaseName.h"

namespace EngineTests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DelayTest : public ::testing::Test {
protected:
    // Steps until `frames` frames have run; notes "f<n>" for each call made in frame n.
    void Run(int frames, float dt) {
        for (int i = 0; i < frames; ++i) runtime.Step(dt);
    }
    // The frame number is read when the returned function runs, not when Note is called, so "d@4"
    // means the call happened in frame 4. The text is copied into the function, but the function
    // still refers to this fixture.
    std::function<void()> Note(std::string what) {
        return [this, what] { calls.push_back(what + "@" + std::to_string(runtime.GetTime().frameCount)); };
    }
    Journal journal;  // outlives the runtime, whose end still reports hooks
    Engine::Runtime runtime{TestOptions()};
    std::vector<std::string> calls;
    // Needs both journal and runtime, so it has to be declared after them.
    LifecycleProbe* host = runtime.CreateNode("Host")->AddComponent<LifecycleProbe>(journal, "H");
};

TEST_F(DelayTest, ZeroDelayRunsOnTheNextFrameNeverInsideTheCall) {
    host->Delay(0, Note("zero"));
    EXPECT_THAT(calls, IsEmpty());
    Run(1, 0.1f);
    // The frame count is 0 until the first Step, which makes the next frame number 1.
    EXPECT_THAT(calls, ElementsAre("zero@1"));
}

TEST_F(DelayTest, DelayMadeInUpdateRunsNoEarlierThanTheNextFrame) {
    host->onUpdate = [&] {
        // Acts in frame 1 only, so a single delay is made. Running it later in that same frame
        // would note "zero@1"; the third frame shows that it does not repeat.
        if (runtime.GetTime().frameCount == 1) host->Delay(0, Note("zero"));
    };
    Run(3, 0.1f);
    EXPECT_THAT(calls, ElementsAre("zero@2"));
}

struct DueCase {
    float seconds;
    float dt;
    int64_t frame;  // the frame the call runs in
};
// GoogleTest finds this through the argument's type, so it must stay in the same namespace as
// DueCase.
void PrintTo(const DueCase& c, std::ostream* out) { *out << "delay " << c.seconds << " s, frames of " << c.dt << " s"; }

// Takes host, Run and Note from DelayTest and adds GetParam.
class DelayDueTest : public DelayTest, public ::testing::WithParamInterface<DueCase> {};

TEST_P(DelayDueTest, RunsOnTheFirstFrameAtWhichTheTimeHasPassed) {
    const DueCase c = GetParam();
    host->Delay(c.seconds, Note("d"));
    // Stops one frame before the due one to show that the call is not early. The three frames
    // after it include the due frame and two more, so a late or repeated call fails as well.
    Run(static_cast<int>(c.frame) - 1, c.dt);
    EXPECT_THAT(calls, IsEmpty());
    Run(3, c.dt);
    EXPECT_THAT(calls, ElementsAre("d@" + std::to_string(c.frame)));
}

// The frame is the first whose total time reaches the delay: with 0.4 s frames, 0.8 is short of 1
// and 1.2 is not, hence frame 3. A negative delay acts like zero. Summed in double precision,
// three frames of 0.1f come to slightly less than 0.3f, so a strict comparison would run that call
// a frame late.
INSTANTIATE_TEST_SUITE_P(Cases, DelayDueTest,
                         ::testing::Values(DueCase{2, 0.5f, 4}, DueCase{1, 0.4f, 3}, DueCase{-1, 0.5f, 1},
                                           // ten frames of 0.1 do not add up to 1 exactly in binary
                                           DueCase{1, 0.1f, 10}, DueCase{0.3f, 0.1f, 3}, DueCase{3, 1.0f / 60, 180}),
                         TestSupport::PrintedName());

TEST_F(DelayTest, HidingTheNodeDropsTheDelayForGood) {
    host->Delay(2, Note("dropped"));
    Run(2, 0.5f);  // one second
    host->GetNode()->SetActive(false);
    host->GetNode()->SetActive(true);
    // Four seconds, longer than the whole delay of 2 s, so neither a timer that resumed nor one
    // that started over could go unnoticed.
    Run(8, 0.5f);
    EXPECT_THAT(calls, IsEmpty());
    // The timer itself must be gone, not merely kept from running.
    EXPECT_EQ(runtime.PendingTimers(), 0u);
}

TEST_F(DelayTest, HidingAParentDropsTheDelaysBelowIt) {
    auto* child = runtime.CreateNode("Child", host->GetNode())->AddComponent<LifecycleProbe>(journal, "C");
    child->Delay(0.5f, Note("child"));
    // The child's own active flag is untouched; it is hidden only through its parent, and that is
    // enough to drop its delay.
    host->GetNode()->SetActive(false);
    host->GetNode()->SetActive(true);
    Run(4, 0.5f);
    EXPECT_THAT(calls, IsEmpty());
}

TEST_F(DelayTest, DestroyedBehaviourNeverRunsItsDelay) {
    host->Delay(0.5f, Note("dropped"));
    runtime.Destroy(host->GetNode());
    Run(3, 0.5f);
    EXPECT_THAT(calls, IsEmpty());
}

TEST_F(DelayTest, DelayOnAHiddenNodeIsRefusedWithAWarning) {
    Engine::LogCapture capture(runtime.GetLog());
    host->GetNode()->SetActive(false);
    // An id of 0 means that no delay was made. Showing the node afterwards does not bring the call
    // back.
    EXPECT_EQ(host->Delay(0, Note("refused")), 0u);
    host->GetNode()->SetActive(true);
    Run(2, 0.5f);
    EXPECT_THAT(calls, IsEmpty());
    EXPECT_TRUE(
        capture.ContainsPart(Engine::LogLevel::Warning, "Delay on EngineTests::LifecycleProbe at Host dropped"));
}

TEST_F(DelayTest, TimeScaleZeroFreezesDelays) {
    host->Delay(1, Note("d"));
    Run(1, 0.5f);
    runtime.SetTimeScale(0);
    // These are frames 2 to 11: frames are still counted and real time still passes, but game time
    // stays at 0.5 s. Frame 12 then brings it to 1 s, when the delay is due.
    Run(10, 0.5f);
    EXPECT_THAT(calls, IsEmpty());
    EXPECT_DOUBLE_EQ(runtime.GetTime().time, 0.5);
    EXPECT_FLOAT_EQ(runtime.GetTime().unscaledDeltaTime, 0.5f);
    runtime.SetTimeScale(1);
    Run(1, 0.5f);
    EXPECT_THAT(calls, ElementsAre("d@12"));
}

// Due time comes first, so "a" runs before "b" although it was made later. "b" and "c" fall due in
// the same frame and run in the order they were made. Cancelling by id leaves the other 0.5 s
// delay alone.
TEST_F(DelayTest, SeveralDelaysRunIndependentlyInTheOrderMade) {
    host->Delay(1, Note("b"));
    host->Delay(0.5f, Note("a"));
    auto cancelled = host->Delay(0.5f, Note("cancelled"));
    host->Delay(1, Note("c"));
    host->CancelDelay(cancelled);
    Run(2, 0.5f);
    EXPECT_THAT(calls, ElementsAre("a@1", "b@2", "c@2"));
}

TEST_F(DelayTest, ThrowingDelayIsLoggedAndOthersRun) {
    Engine::LogCapture capture(runtime.GetLog());
    // Made first, so it throws before "after" has its turn in the same frame. The exception must
    // not end the frame.
    host->Delay(0, [] { throw std::runtime_error("bad callback"); });
    host->Delay(0, Note("after"));
    Run(1, 0.1f);
    EXPECT_THAT(calls, ElementsAre("after@1"));
    EXPECT_TRUE(capture.ContainsPart(Engine::LogLevel::Error,
                                     "a delayed call of EngineTests::LifecycleProbe on Host: bad callback"));
}

TEST_F(DelayTest, SequenceRunsItsStepsAfterTheirWaits) {
    // Picture 0 for 0.5 s, then picture 1 for 1 s, then nothing.
    auto handle = host->StartSequence(
        Engine::Sequence().Do(Note("intact")).Wait(0.5f).Do(Note("broken")).Wait(1).Do(Note("hidden")));
    EXPECT_THAT(calls, ElementsAre("intact@0")) << "steps before the first wait run in the start call";
    Run(1, 0.25f);
    EXPECT_THAT(calls, ElementsAre("intact@0"));
    Run(1, 0.25f);
    EXPECT_THAT(calls, ElementsAre("intact@0", "broken@2"));
    // Ends at frame 5, or 1.25 s. The second wait counts from frame 2, where the first ended, so
    // "hidden" is due at 1.5 s, in frame 6.
    Run(3, 0.25f);
    EXPECT_TRUE(handle.IsRunning());
    Run(1, 0.25f);
    EXPECT_THAT(calls, ElementsAre("intact@0", "broken@2", "hidden@6"));
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(DelayTest, SequenceEndingWithAWaitRunsUntilTheWaitIsOver) {
    Engine::Sequence bursts;
    // Do and Wait extend this same object, so the loop chains six bursts 0.5 s apart, which is
    // every second frame at 0.25 s.
    for (int i = 0; i < 6; ++i) bursts.Do(Note("burst")).Wait(0.5f);
    auto handle = host->StartSequence(std::move(bursts));
    Run(10, 0.25f);
    EXPECT_THAT(calls, ElementsAre("burst@0", "burst@2", "burst@4", "burst@6", "burst@8", "burst@10"));
    // Frame 11 is at 2.75 s. The wait after the last burst still counts, so the handle reports
    // running until frame 12, at 3 s, though nothing is left to call.
    Run(1, 0.25f);
    EXPECT_TRUE(handle.IsRunning()) << "the last wait ends 3 s after the start";
    Run(1, 0.25f);
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(DelayTest, SequenceStopsWhenStoppedOrItsNodeIsHidden) {
    auto stopped = host->StartSequence(Engine::Sequence().Wait(0.5f).Do(Note("stopped")));
    auto hidden = host->StartSequence(Engine::Sequence().Wait(0.5f).Do(Note("hidden")));
    // Ends only its own sequence, although both belong to the same host.
    stopped.Stop();
    EXPECT_FALSE(stopped.IsRunning());
    EXPECT_TRUE(hidden.IsRunning());
    host->GetNode()->SetActive(false);
    // The handle reports the end at once, without a frame in between. Showing the node again must
    // not restart the sequence.
    EXPECT_FALSE(hidden.IsRunning());
    host->GetNode()->SetActive(true);
    Run(4, 0.5f);
    EXPECT_THAT(calls, IsEmpty());
}

TEST_F(DelayTest, WaitOfZeroResumesOnTheNextFrame) {
    // A wait of zero still gives up the rest of the frame, so "b" runs in frame 1 and not in the
    // start call with "a".
    host->StartSequence(Engine::Sequence().Do(Note("a")).Wait(0).Do(Note("b")));
    Run(1, 0.1f);
    EXPECT_THAT(calls, ElementsAre("a@0", "b@1"));
}

}  // namespace
}  // namespace EngineTests
