// Projection of world points to screen pixels by the main camera.
#include <gtest/gtest.h>

#include "LifecycleProbe.h"
#include "engine/Camera.h"

namespace EngineTests {
namespace {

// The expected values imply a screen of 1080 by 1920 pixels with y growing upwards: 540 and 960
// are its centre, 1920 its top edge.
class CameraTest : public ::testing::Test {
protected:
    CameraTest() {
        cameraNode->SetLocalPosition({3, 20, -10});
        camera->isMain = true;
    }
    Engine::Runtime runtime{TestOptions()};
    // Members are initialised in the order declared, so the runtime must stay above the node and
    // the node above the camera.
    Engine::Node* cameraNode = runtime.CreateNode("Main Camera");
    Engine::Camera* camera = cameraNode->AddComponent<Engine::Camera>();
};

TEST_F(CameraTest, PointStraightAheadLandsAtTheScreenCentre) {
    for (Engine::Vec3 angles : {Engine::Vec3{0, 0, 0}, Engine::Vec3{40, 0, 0}, Engine::Vec3{30, 200, 10}}) {
        cameraNode->SetEulerAngles(angles);
        Engine::Vec3 ahead = cameraNode->Position() + cameraNode->Forward() * 25;
        Engine::Vec3 screen = camera->WorldToScreenPoint(ahead);
        EXPECT_NEAR(screen.x, 540, 1e-2f);
        EXPECT_NEAR(screen.y, 960, 1e-2f);
        // The z of a screen point is the distance in front of the camera, in world units.
        EXPECT_NEAR(screen.z, 25, 1e-3f);
    }
}

TEST_F(CameraTest, PointsAboveAndRightLandUpAndRight) {
    // At the edge of a 60 degree view: tan(30) * distance above the axis is the top edge.
    Engine::Vec3 top = cameraNode->Position() + Engine::Vec3{0, std::tan(3.14159265f / 6) * 10, 10};
    EXPECT_NEAR(camera->WorldToScreenPoint(top).y, 1920, 0.1f);
    Engine::Vec3 right = cameraNode->Position() + Engine::Vec3{1, 0, 10};
    EXPECT_GT(camera->WorldToScreenPoint(right).x, 540);
}

// A pixel alone fixes only a ray. The depth carried in z picks the point on it, so the round trip
// needs all three values.
TEST_F(CameraTest, ScreenToWorldUndoesWorldToScreen) {
    cameraNode->SetEulerAngles({35, 15, 0});
    Engine::Vec3 world{51.83f, 13.3f, 29};
    Engine::Vec3 back = camera->ScreenToWorldPoint(camera->WorldToScreenPoint(world));
    EXPECT_NEAR(back.x, world.x, 1e-2f);
    EXPECT_NEAR(back.y, world.y, 1e-2f);
    EXPECT_NEAR(back.z, world.z, 1e-2f);
}

TEST_F(CameraTest, MainCameraIsTheMarkedOneUnlessSetAndGoesWithItsNode) {
    EXPECT_EQ(runtime.MainCamera(), camera);
    auto* other = runtime.CreateNode("Other")->AddComponent<Engine::Camera>();
    runtime.SetMainCamera(other);
    EXPECT_EQ(runtime.MainCamera(), other);
    runtime.Destroy(other->GetNode());
    // Takes the destroyed node away, after which the marked camera is found again.
    runtime.Step(0.1f);
    EXPECT_EQ(runtime.MainCamera(), camera);
    // A hidden camera does not count, even though it is still marked.
    cameraNode->SetActive(false);
    EXPECT_EQ(runtime.MainCamera(), nullptr);
}

}  // namespace
}  // namespace EngineTests
