// Timed moves, frame by frame.
#include <gmock/gmock.h>

#include "FrameworkTest.h"
#include "engine/Log.h"
#include "framework/TL_TransCTime.h"

namespace FrameworkTests {
namespace {

using Lumenkit::Transform;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TimedMoveTest : public FrameworkTest {
protected:
    Actor* wnd = MakeActor("SpinWnd");
    Engine::Node* body = wnd->GetNode();
    int calls = 0;
    // Each call returns a function that raises the same counter, so tests with two moves count
    // both callbacks together.
    std::function<void()> Count() {
        return [this] { ++calls; };
    }
    // The argument true takes in inactive objects. Finished movers are inactive, and the tests
    // would not find them without it.
    std::vector<Lumenkit::TL_TransCTime*> Movers() const {
        return runtime.FindObjectsOfType<Lumenkit::TL_TransCTime>(true);
    }
};

// A move of 0.5 s in frames of 0.25 s is half done after frame 1, at (2, 1, 0), and arrives on
// frame 2. The callback waits for frame 3, so code that reacts to it runs with the node already in
// place for a frame.
TEST_F(TimedMoveTest, ReachesTheTargetWhenTheTimeRunsOutAndCallsBackOneFrameLater) {
    wnd->TL_TransCTimeF(body, Engine::Vec3{4, 2, 0}, 0.5f, Count());
    EXPECT_EQ(body->LocalPosition(), (Engine::Vec3{0, 0, 0}));  // starts on the next frame
    Run(1, 0.25f);
    EXPECT_EQ(body->LocalPosition(), (Engine::Vec3{2, 1, 0}));
    Run(1, 0.25f);
    EXPECT_EQ(body->LocalPosition(), (Engine::Vec3{4, 2, 0}));
    EXPECT_EQ(calls, 0);
    Run(1, 0.25f);
    EXPECT_EQ(calls, 1);

    // The mover is left in the scene, inactive, and its timer is back at 0.
    auto movers = Movers();
    ASSERT_EQ(movers.size(), 1u);
    EXPECT_FALSE(movers[0]->GetNode()->ActiveSelf());
    EXPECT_EQ(movers[0]->GetNode()->Name(), "TL_TransCTime (Clone)");
    EXPECT_EQ(movers[0]->timer, 0);
    // Further frames must not call back again.
    Run(3, 0.25f);
    EXPECT_EQ(calls, 1);
}

// With no time to run, the jump and the callback share the first frame, unlike a timed move.
// Starting from (1, 1, 1) shows that the target is a position and not an offset.
TEST_F(TimedMoveTest, TimeZeroJumpsAndCallsBackOnTheFirstFrame) {
    body->SetLocalPosition({1, 1, 1});
    wnd->TL_TransCTimeF(Transform(body), Engine::Vec3{-3, 0, 2}, 0, Count());
    Run(1, 0.25f);
    EXPECT_EQ(body->LocalPosition(), (Engine::Vec3{-3, 0, 2}));
    EXPECT_EQ(calls, 1);
}

// The target's world position is (1, 2, 0) + (1, 1, 0) = (2, 3, 0), and it is written as the moved
// node's local position unconverted. Under a parent at x = 100 the node therefore does not end up
// where the target stands.
TEST_F(TimedMoveTest, TransformTargetGivesItsWorldPositionAsTheLocalTarget) {
    Engine::Node* parent = runtime.CreateNode("Parent");
    parent->SetLocalPosition({100, 0, 0});
    Engine::Node* moved = runtime.CreateNode("Moved", parent);
    Engine::Node* target = runtime.CreateNode("Target", runtime.CreateNode("Holder"));
    target->Parent()->SetLocalPosition({1, 2, 0});
    target->SetLocalPosition({1, 1, 0});
    wnd->TL_TransCTimeF(moved, Transform(target), 0.25f, Count());
    Run(2, 0.25f);
    EXPECT_EQ(moved->LocalPosition(), (Engine::Vec3{2, 3, 0}));
    EXPECT_EQ(calls, 1);
}

// Both movers write the position on each frame and the later one writes last. Halfway the result
// is (0, 2, 0), with nothing left of the first mover's x. The overwritten move still finishes and
// calls back.
TEST_F(TimedMoveTest, TwoMovesOnOneNodeRunAndTheLaterMoverWins) {
    wnd->TL_TransCTimeF(body, Engine::Vec3{4, 0, 0}, 1, Count());
    wnd->TL_TransCTimeF(body, Engine::Vec3{0, 4, 0}, 1, Count());
    Run(1, 0.5f);
    EXPECT_EQ(body->LocalPosition(), (Engine::Vec3{0, 2, 0}));
    Run(2, 0.5f);
    EXPECT_EQ(calls, 2);
}

// The mover carries the move, so switching off its node stops everything: the body stays at the
// halfway point and the callback is lost.
TEST_F(TimedMoveTest, HidingTheMoverCutsTheMoveOffWithoutACallback) {
    wnd->TL_TransCTimeF(body, Engine::Vec3{4, 0, 0}, 0.5f, Count());
    Run(1, 0.25f);
    Movers()[0]->GetNode()->SetActive(false);
    Run(4, 0.25f);
    EXPECT_EQ(body->LocalPosition(), (Engine::Vec3{2, 0, 0}));
    EXPECT_EQ(calls, 0);
}

// The mover is a node of its own, so hiding the moved node leaves it running. This differs from
// Delay, which ends when its node is hidden.
TEST_F(TimedMoveTest, HidingTheMovedNodeDoesNotStopTheMove) {
    wnd->TL_TransCTimeF(body, Engine::Vec3{4, 0, 0}, 0.5f, Count());
    wnd->Hide();
    Run(3, 0.25f);
    EXPECT_EQ(body->LocalPosition(), (Engine::Vec3{4, 0, 0}));
    EXPECT_EQ(calls, 1);
}

// The mover outlives the node it moves. It has to notice the loss, switch itself off and skip the
// callback.
TEST_F(TimedMoveTest, MovedNodeDestroyedEndsTheMoveWithoutACallback) {
    Engine::Node* coin = runtime.CreateNode("Coin");
    wnd->TL_TransCTimeF(coin, Engine::Vec3{4, 0, 0}, 0.5f, Count());
    Run(1, 0.25f);
    runtime.Destroy(coin);
    Run(4, 0.25f);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(Movers()[0]->GetNode()->ActiveSelf());
}

// Frames go on at time scale 0 but add no time, so the body stays where the first frame put it.
TEST_F(TimedMoveTest, PausedGameHoldsTheMove) {
    wnd->TL_TransCTimeF(body, Engine::Vec3{4, 0, 0}, 0.5f, Count());
    Run(1, 0.25f);
    runtime.SetTimeScale(0);
    Run(5, 0.25f);
    EXPECT_EQ(body->LocalPosition(), (Engine::Vec3{2, 0, 0}));
    EXPECT_EQ(calls, 0);
}

// The check comes before a mover is made: the root count is unchanged and no mover is found. A
// null node and an empty Transform give the same error.
TEST_F(TimedMoveTest, NothingToMoveIsReportedAndTakesNoMover) {
    const int roots = runtime.RootCount();
    wnd->TL_TransCTimeF(static_cast<Engine::Node*>(nullptr), Engine::Vec3{1, 0, 0}, 1, Count());
    wnd->TL_TransCTimeF(Transform(), Transform(body), 1, Count());
    EXPECT_EQ(runtime.RootCount(), roots);
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "移动脚本参数有误_移动物体为空");
    EXPECT_EQ(lines[0].level, Engine::LogLevel::Error);
    EXPECT_EQ(lines[1].text, "移动脚本参数有误_移动物体为空");
    EXPECT_THAT(Movers(), IsEmpty());
}

}  // namespace
}  // namespace FrameworkTests
