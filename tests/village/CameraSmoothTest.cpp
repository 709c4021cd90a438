/*
 * Drives a CameraSmooth component with simulated input and explicit frame steps, and checks the
 * moves it starts and where its node comes to rest. The base fixture puts one camera at height 30,
 * pitched 50 degrees, with known tuning values. A test sets wheel, pointer, button or key on the
 * runtime's input and then steps, since the component answers input during frames. Moves take many
 * frames, so checks of resting poses follow long runs of steps and allow a tolerance. The derived
 * fixture replays whole drags along a straight pointer path.
 */
#include "village/CameraSmooth.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Runtime.h"

namespace {

class CameraSmoothTest : public testing::Test {
protected:
    Engine::Runtime runtime;
    Engine::Node* node = nullptr;
    CameraSmooth* cam = nullptr;

    void SetUp() override {
        // Pose and tuning are set inside the callback because the first test reads defaultPosition
        // and intervalCache without a Step: both must be in place when Build returns.
        runtime.Build([&] {
            node = runtime.CreateNode("camera");
            node->SetLocalPosition({0, 30, 0});
            node->SetLocalEulerAngles({50, 0, 0});
            cam = node->AddComponent<CameraSmooth>();
            cam->movingForce = 10;
            cam->zoomAngle = 30;
            cam->zoomHeight = 10;
            cam->zoomSpeed = 2;
            cam->interval = 0.2f;
        });
    }
    void Scroll(float delta) {
        runtime.GetInput().AddScroll(delta);
        runtime.Step(0.1f);
    }
};

TEST_F(CameraSmoothTest, KeepsItsStartAndScrollZoomsEachWayOnce) {
    EXPECT_EQ(cam->defaultPosition, (Engine::Vec3{0, 30, 0}));
    EXPECT_FLOAT_EQ(cam->intervalCache, 0.2f);
    Scroll(1);
    EXPECT_EQ(cam->RunningMove(), CameraSmooth::Move::ZoomIn);
    for (int i = 0; i < 100; ++i) runtime.Step(0.1f);
    EXPECT_EQ(cam->RunningMove(), CameraSmooth::Move::None);
    // zoomHeight and zoomAngle are targets, not amounts: the height goes from 30 to 10 and the
    // pitch from 50 to 30.
    EXPECT_NEAR(node->Position().y, 10, 0.11f);
    EXPECT_NEAR(node->LocalEulerAngles().x, 30, 1);

    // Zoomed in already: scrolling on starts nothing.
    Scroll(1);
    EXPECT_EQ(cam->RunningMove(), CameraSmooth::Move::None);
    Scroll(-1);
    EXPECT_EQ(cam->RunningMove(), CameraSmooth::Move::ZoomOut);
    for (int i = 0; i < 100; ++i) runtime.Step(0.1f);
    EXPECT_NEAR(node->Position().y, 30, 0.11f);
    EXPECT_NEAR(node->LocalEulerAngles().x, 50, 1);
}

TEST_F(CameraSmoothTest, StillDragStartsAPanOfZeroLengthAndStopsTheZoom) {
    Scroll(1);
    ASSERT_EQ(cam->RunningMove(), CameraSmooth::Move::ZoomIn);
    runtime.GetInput().SetMousePosition({500, 500});
    runtime.GetInput().SetMouseButton(0, true);
    for (int i = 0; i < 3; ++i) runtime.Step(0.1f);  // the interval runs out on the third frame
    EXPECT_EQ(cam->RunningMove(), CameraSmooth::Move::None) << "the pan of zero length ended at once";
    const Engine::Vec3 at = node->Position();
    runtime.Step(0.1f);
    EXPECT_EQ(node->Position(), at) << "the zoom was stopped";
}

TEST_F(CameraSmoothTest, DragPansAgainstThePointerMovement) {
    runtime.GetInput().SetMousePosition({500, 500});
    runtime.GetInput().SetMouseButton(0, true);
    runtime.Step(0.1f);
    runtime.GetInput().SetMousePosition({608, 500});  // a tenth of the screen width
    runtime.Step(0.1f);
    // 108 of 1080 pixels is 0.1 of the width, times movingForce 10 gives 1. The force keeps the
    // pointer's sign; the pan then takes the camera the other way, to x = -1.
    EXPECT_NEAR(cam->mouseForce.x, 10 * 0.1f, 1e-4f) << "movingForce is world units per screen width";
    runtime.Step(0.1f);
    ASSERT_EQ(cam->RunningMove(), CameraSmooth::Move::Pan);
    // Released: a held button would start a new (still) pan every interval.
    runtime.GetInput().SetMouseButton(0, false);
    for (int i = 0; i < 100; ++i) runtime.Step(0.1f);
    EXPECT_NEAR(node->Position().x, -1, 0.11f);
    EXPECT_FLOAT_EQ(node->Position().y, 30);
}

// The pointer travels from (500, 500) by `travel` pixels over `seconds`, a step every frame.
struct DragCase {
    const char* name;
    Engine::Vec2f travel;
    float seconds;
    Engine::Vec3 expected;  // where the camera comes to rest
};

class CameraDragTest : public CameraSmoothTest {
protected:
    void Drag(Engine::Vec2f travel, float seconds, float frame = 1.0f / 60) {
        Engine::Input& input = runtime.GetInput();
        input.SetMousePosition({500, 500});
        input.SetMouseButton(0, true);
        // The press gets a frame of its own, so that travel counts from (500, 500) and not from
        // where an earlier drag left the pointer.
        runtime.Step(frame);
        // Adding 0.5 rounds to the nearest count: 0.1 s gives 6 frames even if the quotient falls
        // just below 6.
        const int frames = static_cast<int>(seconds / frame + 0.5f);
        for (int i = 1; i <= frames; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(frames);
            input.SetMousePosition({500 + travel.x * t, 500 + travel.y * t});
            runtime.Step(frame);
        }
        // Held still a moment, so that the last interval becomes a pan too.
        for (int i = 0; i < 20; ++i) runtime.Step(frame);
        input.SetMouseButton(0, false);
        for (int i = 0; i < 600; ++i) runtime.Step(frame);
    }
};

// Each axis scales by its own screen side: 384 of 1920 pixels is 0.2, times 10 gives 2 units along
// z. Far right asks for 5400 / 1080 * 10 = 50 units and stops at 5. The quick drag is shorter than
// one interval of 0.2 s and the slow one spans about fifteen, yet both must end at -1, so no
// travel may be lost between pans.
TEST_F(CameraDragTest, TheWholeDragPansSlowOrQuickAndNeverPastTheLimits) {
    // Screen 1080 x 1920, movingForce 10, limits +-5 around (0, 30, 0).
    const std::vector<DragCase> cases = {
        {"quick", {108, 0}, 0.1f, {-1, 30, 0}},       {"slow", {108, 0}, 3.0f, {-1, 30, 0}},
        {"slow and up", {0, 384}, 4.0f, {0, 30, -2}}, {"far right", {5400, 0}, 0.5f, {-5, 30, 0}},
        {"far down", {0, -96000}, 0.5f, {0, 30, 5}},
    };
    for (const DragCase& c : cases) {
        node->SetPosition({0, 30, 0});
        Drag(c.travel, c.seconds);
        const Engine::Vec3 at = node->Position();
        EXPECT_NEAR(at.x, c.expected.x, 0.12f) << c.name;
        EXPECT_NEAR(at.y, c.expected.y, 0.12f) << c.name;
        EXPECT_NEAR(at.z, c.expected.z, 0.12f) << c.name;
    }
}

// The first drag asks for x = -50 and stops at -5. The second is worth 540 / 1080 * 10 = 5 units
// back, which reaches 0 only when counted from the limit; counted from -50 it would stay at -5.
TEST_F(CameraDragTest, DraggingBackBringsTheViewBack) {
    Drag({5400, 0}, 0.5f);
    EXPECT_NEAR(node->Position().x, -5, 0.12f);
    Drag({-540, 0}, 0.5f);
    EXPECT_NEAR(node->Position().x, 0, 0.12f) << "the pan went on from the limit, not from where it was asked to go";
}

TEST_F(CameraDragTest, ADoubleClickOrTheKeyRecentresAndZoomsOut) {
    Engine::Input& input = runtime.GetInput();
    // A click takes a frame down and a frame up, so the frame length sets the gap: presses start
    // 0.1 s apart with 0.05 and 0.6 s apart with 0.3.
    auto press = [&](Engine::Vec2f at, float frame) {
        input.SetMousePosition(at);
        input.SetMouseButton(0, true);
        runtime.Step(frame);
        input.SetMouseButton(0, false);
        runtime.Step(frame);
    };
    auto settle = [&] {
        for (int i = 0; i < 300; ++i) runtime.Step(1.0f / 60);
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        bool recentres;
    };
    const std::vector<Case> cases = {
        {"double click",
         [&] {
             press({300, 300}, 0.05f), press({310, 305}, 0.05f);
         },
         true},
        {"two clicks too far apart in time",
         [&] {
             press({300, 300}, 0.3f), press({300, 300}, 0.3f);
         },
         false},
        {"two clicks too far apart on screen",
         [&] {
             press({300, 300}, 0.05f), press({600, 300}, 0.05f);
         },
         false},
        {"the key",
         [&] {
             input.PressKey(CameraSmooth::RecenterKey);
             runtime.Step(0.05f);
             input.ReleaseKey(CameraSmooth::RecenterKey);
         },
         true},
    };
    for (const Case& c : cases) {
        // The zoom has to finish before the drag, because a pan stops a running zoom. Together
        // they change height, pitch and ground position, all of which recentring must restore.
        Scroll(1);
        settle();
        Drag({300, 200}, 0.2f);
        const Engine::Vec3 away = node->Position();
        ASSERT_GT(Engine::Distance(away, cam->defaultPosition), 1) << c.name;
        c.act();
        settle();
        if (c.recentres) {
            EXPECT_LT(Engine::Distance(node->Position(), cam->defaultPosition), 0.01f) << c.name;
            EXPECT_NEAR(node->LocalEulerAngles().x, 50, 0.01f) << c.name;
            EXPECT_TRUE(cam->zoomingOut) << c.name << ": scrolling down again starts nothing";
        } else {
            EXPECT_LT(Engine::Distance(node->Position(), away), 0.01f) << c.name;
        }
        node->SetPosition(cam->defaultPosition);
        node->SetLocalEulerAngles(cam->defaultRotation);
    }
}

TEST_F(CameraSmoothTest, PausedFramesCollectNoInfiniteForce) {
    runtime.GetInput().SetMousePosition({500, 500});
    runtime.GetInput().SetMouseButton(0, true);
    runtime.Step(0.1f);
    runtime.GetInput().SetMousePosition({700, 700});
    // A frame of zero length in which the pointer moved 200 pixels on each axis: a division by the
    // frame time would give infinity, so nothing may be collected.
    runtime.Step(0);
    EXPECT_EQ(cam->mouseForce, (Engine::Vec3{0, 0, 0}));
}

}  // namespace
