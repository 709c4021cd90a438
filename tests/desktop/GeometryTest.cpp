// Letterboxing, the primitives' triangles and the projection the world painter uses.
#include <gtest/gtest.h>

#include "TestScenes.h"
#include "app/desktop/Primitives.h"
#include "app/desktop/ViewProjector.h"
#include "app/desktop/Viewport.h"
#include "engine/Camera.h"

namespace DesktopTests {
namespace {

TEST(ViewportTest, FitsTheCanvasWholeAndCentred) {
    struct Case {
        int width, height;
        float scale, offsetX, offsetY;
    };
    // The scale is the smaller of width / 1080 and height / 1920. For 1080 x 960 that is min(1,
    // 0.5) = 0.5, so the canvas is 540 wide and the spare 540 is split into 270 on either side.
    // For 540 x 1200 it is 960 high, with 120 above and below.
    for (const Case& c :
         std::vector<Case>{{540, 960, 0.5f, 0, 0}, {1080, 960, 0.5f, 270, 0}, {540, 1200, 0.5f, 0, 120}}) {
        const auto v = Desktop::Viewport::Fit(1080, 1920, c.width, c.height);
        EXPECT_FLOAT_EQ(v.scale, c.scale);
        EXPECT_FLOAT_EQ(v.offsetX, c.offsetX);
        EXPECT_FLOAT_EQ(v.offsetY, c.offsetY);
        // The canvas's bottom left is the output's lower left corner of the canvas area.
        const Engine::Vec2 corner = v.ToOutput(Engine::Vec2{0, 0});
        EXPECT_FLOAT_EQ(corner.x, c.offsetX);
        // The canvas counts y upward and the output downward, so canvas y 0 lies a full canvas
        // height, 1920 * 0.5 = 960, below the offset.
        EXPECT_FLOAT_EQ(corner.y, c.offsetY + 960);
        const Engine::Vec2 back = v.ToCanvas(v.ToOutput(Engine::Vec2{123, 456}));
        EXPECT_NEAR(back.x, 123, 1e-3);
        EXPECT_NEAR(back.y, 456, 1e-3);
    }
}

TEST(PrimitivesTest, SolidsFaceOutwardAndThePlaneFacesUp) {
    using Engine::Primitive;
    for (Primitive p : {Primitive::Cube, Primitive::Cylinder, Primitive::Cone, Primitive::Sphere}) {
        const auto mesh = Desktop::PrimitiveMesh(p, {2, 3, 4});
        ASSERT_FALSE(mesh.empty());
        for (const auto& t : mesh) {
            // These solids are convex and surround the origin, so a normal that points outward
            // makes a positive dot product with its triangle's centre. A triangle wound the wrong
            // way gives a negative one.
            const Engine::Vec3 centre = (t.a + t.b + t.c) / 3;
            EXPECT_GT(Engine::Dot(Desktop::TriangleNormal(t.a, t.b, t.c), centre), 0) << static_cast<int>(p);
            for (Engine::Vec3 v : {t.a, t.b, t.c}) {
                // Half of the requested size 2 x 3 x 4, plus a little for rounding: the mesh is
                // centred on the origin and must not reach past 1, 1.5 and 2.
                EXPECT_LE(std::fabs(v.x), 1.0001f);
                EXPECT_LE(std::fabs(v.y), 1.5001f);
                EXPECT_LE(std::fabs(v.z), 2.0001f);
            }
        }
    }
    // The plane stays at height 0 although its size has a y of 1, and its normals must point
    // almost straight up.
    for (const auto& t : Desktop::PrimitiveMesh(Primitive::Plane, {10, 1, 10})) {
        EXPECT_EQ(t.a.y, 0);
        EXPECT_GT(Desktop::TriangleNormal(t.a, t.b, t.c).y, 0.99f);
    }
}

TEST(ViewProjectorTest, AgreesWithTheCamera) {
    Engine::Runtime runtime{TestOptions()};
    Engine::Node* node = runtime.CreateNode("Camera");
    node->SetLocalPosition({2, 10, -12});
    node->SetLocalEulerAngles({30, 15, 0});
    auto* camera = node->AddComponent<Engine::Camera>();
    for (bool orthographic : {false, true}) {
        camera->orthographic = orthographic;
        // Built anew for each mode, after the flag is set, so the projector is made from the
        // camera as it then is.
        const Desktop::ViewProjector projector(*camera, runtime.ScreenWidth(), runtime.ScreenHeight());
        for (Engine::Vec3 world : {Engine::Vec3{0, 0, 0}, Engine::Vec3{5, 1, 3}, Engine::Vec3{-4, 2, 8}}) {
            const Engine::Vec3 expected = camera->WorldToScreenPoint(world);
            // Projection takes two steps, world to view and view to screen; together they must
            // land where the camera's own single call does, depth included.
            const Engine::Vec3 got = projector.Project(projector.ToView(world));
            EXPECT_NEAR(got.x, expected.x, 0.05f);
            EXPECT_NEAR(got.y, expected.y, 0.05f);
            EXPECT_NEAR(got.z, expected.z, 0.001f);
        }
    }
}

}  // namespace
}  // namespace DesktopTests
