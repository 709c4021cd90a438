// The turning node: a step per frame, not per second, and the way back to its start.
#include "spin/SpinHijacker.h"

#include <gtest/gtest.h>

#include "engine/Node.h"
#include "engine/Runtime.h"

namespace SpinTests {
namespace {

TEST(SpinHijacker, TurnsByTheSameStepEveryFrameAndResetsToWhereItStarted) {
    Engine::Runtime runtime;
    Engine::Node* node = runtime.CreateNode("Glow");
    node->SetLocalEulerAngles({0, 0, 10});
    auto* spin = node->AddComponent<SpinHijacker>();
    // The direction is reduced to length 1, so {0, 0, 2} turns no faster than {0, 0, 1}. The speed
    // of 3 is degrees per frame: 10 becomes 13 and then 16, although the second frame lasts 25
    // times as long.
    spin->SetActive(true, {0, 0, 2}, 3);
    EXPECT_EQ(spin->direction, (Engine::Vec3{0, 0, 1}));
    runtime.Step(0.02f);
    EXPECT_EQ(node->LocalEulerAngles(), (Engine::Vec3{0, 0, 13}));
    runtime.Step(0.5f);
    EXPECT_EQ(node->LocalEulerAngles(), (Engine::Vec3{0, 0, 16}));

    // Stopping puts the node back at its starting 10 degrees at once, without waiting for a frame.
    spin->SetActive(false, {0, 0, 1}, 0);
    EXPECT_EQ(node->LocalEulerAngles(), (Engine::Vec3{0, 0, 10}));
    runtime.Step(0.02f);
    EXPECT_EQ(node->LocalEulerAngles(), (Engine::Vec3{0, 0, 10}));
}

TEST(SpinHijacker, AResetBeforeTheFirstFrameLeavesTheNodeAlone) {
    Engine::Runtime runtime;
    Engine::Node* node = runtime.CreateNode("Glow");
    node->SetLocalEulerAngles({5, 0, 0});
    auto* spin = node->AddComponent<SpinHijacker>();
    // The starting angle is not zero, so a reset to an angle that was never recorded would show
    // here.
    spin->ResetSpin();
    EXPECT_EQ(node->LocalEulerAngles(), (Engine::Vec3{5, 0, 0}));
}

}  // namespace
}  // namespace SpinTests
