#include "village/CameraSmooth.h"

#include <gtest/gtest.h>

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
    EXPECT_NEAR(cam->mouseForce.x, 10 * 0.1f / 0.1f, 1e-4f);
    runtime.Step(0.1f);
    ASSERT_EQ(cam->RunningMove(), CameraSmooth::Move::Pan);
    // Released: a held button would start a new (still) pan every interval.
    runtime.GetInput().SetMouseButton(0, false);
    for (int i = 0; i < 100; ++i) runtime.Step(0.1f);
    EXPECT_NEAR(node->Position().x, -10, 0.11f);
    EXPECT_FLOAT_EQ(node->Position().y, 30);
}

TEST_F(CameraSmoothTest, PausedFramesCollectNoInfiniteForce) {
    runtime.GetInput().SetMousePosition({500, 500});
    runtime.GetInput().SetMouseButton(0, true);
    runtime.Step(0.1f);
    runtime.GetInput().SetMousePosition({700, 700});
    runtime.Step(0);
    EXPECT_EQ(cam->mouseForce, (Engine::Vec3{0, 0, 0}));
}

}  // namespace
