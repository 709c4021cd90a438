// The countdown timer on the engine's frame time.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/Runtime.h"
#include "framework/Timer.h"

namespace FrameworkTests {
namespace {

// Checks the countdown timer against a runtime stepped by hand. Step sets the frame time, and
// countDown takes that amount off timeLeft and returns whether the time has run out. The timer is
// never handed the runtime, so a test must step the fixture's runtime before countDown has a frame
// time to use.
class TimerTest : public ::testing::Test {
protected:
    static Engine::RuntimeOptions Options() {
        Engine::RuntimeOptions options;
        options.seed = 7;
        return options;
    }
    Engine::Runtime runtime{Options()};
};

TEST_F(TimerTest, CountsDownByTheFrameTimeInSinglePrecision) {
    Timer timer(600);
    runtime.Step(0.02f);
    EXPECT_FALSE(timer.countDown());
    // The expected value is worked out in float too; the same subtraction in double would give a
    // slightly different number.
    EXPECT_EQ(timer.timeLeft, 600.0f - 0.02f);
    EXPECT_FALSE(timer.isFinished());
    EXPECT_EQ(timer.maxTime, 600.0f);
}

TEST_F(TimerTest, ClampsAtZeroAndStaysFinished) {
    Timer timer(0.5f);
    runtime.Step(0.75f);
    EXPECT_TRUE(timer.countDown());
    // 0.5 - 0.75 would be -0.25, which is held at 0.
    EXPECT_EQ(timer.timeLeft, 0.0f);
    EXPECT_TRUE(timer.countDown());
    EXPECT_EQ(timer.timeLeft, 0.0f);
    EXPECT_TRUE(timer.isFinished());
}

TEST_F(TimerTest, NegativeLengthIsFinishedAtOnceAndReadsZeroAfterACountDown) {
    Timer timer(-2);
    EXPECT_TRUE(timer.isFinished());
    runtime.Step(0.02f);
    EXPECT_TRUE(timer.countDown());
    EXPECT_EQ(timer.timeLeft, 0.0f);
}

TEST_F(TimerTest, SetMaxTimeWaitsForTheNextRefresh) {
    Timer timer(10);
    runtime.Step(1);
    timer.countDown();
    timer.SetMaxTime(5);
    // 10 - 1 = 9 stays as it is, even though it is now above the new length of 5.
    EXPECT_EQ(timer.timeLeft, 9.0f);
    EXPECT_EQ(timer.maxTime, 5.0f);
    timer.refresh();
    EXPECT_EQ(timer.timeLeft, 5.0f);
}

TEST_F(TimerTest, KillTimeFinishesWithoutTouchingTheLength) {
    Timer timer(3);
    timer.KillTime();
    EXPECT_TRUE(timer.isFinished());
    EXPECT_EQ(timer.maxTime, 3.0f);
    EXPECT_EQ(timer.PercentageLeft(), 0.0f);
    timer.refresh();
    EXPECT_EQ(timer.timeLeft, 3.0f);
}

TEST_F(TimerTest, PausedGameLeavesTheTimeAlone) {
    Timer timer(3);
    runtime.SetTimeScale(0);
    runtime.Step(0.5f);
    EXPECT_FALSE(timer.countDown());
    EXPECT_EQ(timer.timeLeft, 3.0f);
}

TEST_F(TimerTest, ZeroLengthPercentageIsTheRawDivision) {
    Timer timer(0);
    // 0 / 0 is NaN, and with timeLeft set to 1 below, 1 / 0 is infinite.
    EXPECT_TRUE(std::isnan(timer.PercentageLeft()));
    timer.timeLeft = 1;
    EXPECT_TRUE(std::isinf(timer.PercentageLeft()));
}

}  // namespace
}  // namespace FrameworkTests
