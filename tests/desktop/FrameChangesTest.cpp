// Frames drawn only where they changed: what is found changed, and that drawing just those
// places over the last picture gives the picture a whole drawing would.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestScenes.h"
#include "app/desktop/FrameChanges.h"
#include "app/desktop/FrontEnd.h"
#include "app/desktop/SceneRenderer.h"
#include "engine/Model.h"

namespace DesktopTests {
namespace {

// Surfaces, drawing and comparing all use this one size, so a pixel difference in these tests
// cannot come from scaling.
constexpr int Width = 540;
constexpr int Height = 960;

// A software renderer on a picture in memory, as a window's would be, keeping what it drew.
class Surface {
public:
    // Built from the bottom up: the picture, SDL's renderer on it, then the scene renderer on
    // that. The check is an EXPECT because GoogleTest's fatal ASSERT macros return from the
    // function and do not compile in a constructor.
    Surface() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, Width, Height, 32, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        std::string error;
        scene = Desktop::SceneRenderer::Create(renderer, TestFonts(), error);
        EXPECT_TRUE(scene) << error;
    }
    ~Surface() {
        // Released in reverse order of creation. The scene renderer was made on the SDL renderer,
        // and that one draws into the surface, so neither may outlive what it uses.
        scene.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    Desktop::SceneRenderer& Scene() { return *scene; }
    std::vector<uint8_t> Pixels() {
        // SDL may hold drawing commands back in a batch, and reading the surface directly bypasses
        // it, so the batch is flushed before the bytes are copied.
        SDL_RenderFlush(renderer);
        const auto* p = static_cast<const uint8_t*>(surface->pixels);
        // Copies whole rows by pitch, the byte length SDL gives a row; at four bytes a pixel that
        // is at least 540 * 4 = 2160.
        return {p, p + static_cast<size_t>(surface->pitch) * Height};
    }

private:
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Desktop::SceneRenderer> scene;
};

int DifferentPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int count = 0;
    // Steps through four-byte pixels and stops at the end of the shorter buffer. Red, green and
    // blue are compared and alpha is ignored, so a pixel counts once however many of its channels
    // differ.
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return count;
}

class FrameChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        village = BuildVillage(runtime);
        // One frame is stepped before any comparison, so the tests start from a scene that has
        // already run.
        runtime.Step(1.0f / 60);
    }
    // Comparing also moves the baseline: the next call reports what changed since this one. A test
    // that wants to see a change must therefore compare once before making it.
    Desktop::Damage Compare() { return changes.Compare(runtime, Width, Height, {}); }

    Engine::Runtime runtime{TestOptions()};
    VillageScene village;
    Desktop::FrameChanges changes;
};

TEST_F(FrameChangesTest, TheFirstFrameIsWholeThenAStillSceneDrawsNothing) {
    const Desktop::Damage first = Compare();
    EXPECT_TRUE(first.any && first.whole);
    runtime.Step(1.0f / 60);
    EXPECT_FALSE(Compare().any);
    // Forgetting drops the baseline, so even an unchanged scene counts as wholly changed at the
    // next comparison.
    changes.Forget();
    EXPECT_TRUE(Compare().whole);
}

// Two pictures of the same final scene are compared: one drawn before the change and patched in
// the reported places, one drawn from nothing. A place missing from the damage leaves old pixels
// in the first and shows up as a difference.
TEST_F(FrameChangesTest, RedrawingTheChangedPlacesGivesTheWholePicture) {
    Engine::Node* car = runtime.CreateNode("Car");
    car->AddComponent<Engine::Model>(Engine::Primitive::Cube, Engine::Color{0.2f, 0.3f, 0.9f, 1});
    car->SetLocalPosition({-4, 0.5f, 2});
    runtime.Step(1.0f / 60);
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The cases run in this order on one runtime and their changes add up: the car moved by the
    // first is hidden by the fourth and stays hidden, so it must not be used after that.
    const std::vector<Case> cases{
        {"a world object moves",
         [&] {
             car->SetLocalPosition({-3.6f, 0.5f, 2});
         }},
        {"a world object grows", [&] { SetBuildingLevel(village, 3); }},
        {"a world object appears",
         [&] {
             runtime.CreateNode("Crate")->AddComponent<Engine::Model>(Engine::Primitive::Cube, Engine::Color::White());
         }},
        {"a world object goes", [&] { car->SetActive(false); }},
        {"a text changes", [&] { village.coins->text = "99"; }},
        {"a canvas node moves", [&] { village.coinsNode->GetRect()->anchoredPosition.x += 30; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Surface kept;
        // Forgetting and comparing makes the scene as it is now the baseline, and the draw below
        // paints that same scene. Both must come before the change, or the damage would not
        // describe the step from the kept picture to the new one.
        changes.Forget();
        ASSERT_TRUE(Compare().whole);
        kept.Scene().Draw(runtime, Width, Height, {});
        c.change();
        runtime.Step(1.0f / 60);
        const Desktop::Damage damage = Compare();
        ASSERT_TRUE(damage.any);
        // Whole damage would make the pixel check pass without testing partial drawing.
        ASSERT_FALSE(damage.whole);
        kept.Scene().Redraw(runtime, Width, Height, {}, damage.rects);
        Surface fresh;
        fresh.Scene().Draw(runtime, Width, Height, {});
        EXPECT_EQ(DifferentPixels(kept.Pixels(), fresh.Pixels()), 0);
        // The changed places are a small part of the picture.
        float area = 0;
        for (const Engine::Rect& r : damage.rects) area += r.width * r.height;
        // The limit is 540 * 960 / 4 = 129600 square pixels. Rectangles that overlap are counted
        // twice, so the sum can overstate the redrawn area but not understate it.
        EXPECT_LT(area, Width * Height / 4);
    }
}

TEST_F(FrameChangesTest, WhatMovesOutOfViewChangesNothing) {
    Engine::Node* car = runtime.CreateNode("Car");
    car->AddComponent<Engine::Model>(Engine::Primitive::Cube, Engine::Color::White());
    car->SetLocalPosition({500, 0.5f, 0});
    runtime.Step(1.0f / 60);
    // Uses up the first, whole frame, so that the loop sees the car's movement alone.
    Compare();
    // Moves the car through 510, 520, 530, 540 and 550, all far to the side of the view. The
    // object's position changes each time, but no pixel does, so no damage may be reported.
    for (float x = 510; x < 560; x += 10) {
        car->SetLocalPosition({x, 0.5f, 0});
        runtime.Step(1.0f / 60);
        EXPECT_FALSE(Compare().any) << x;
    }
}

TEST_F(FrameChangesTest, TheCameraMovingChangesTheWholePicture) {
    Compare();
    // Moving the camera shifts where things land in the picture, so patching single places is not
    // enough.
    runtime.FindByName("Main Camera")->SetLocalPosition({0.5f, 12, -16});
    runtime.Step(1.0f / 60);
    EXPECT_TRUE(Compare().whole);
}

// A window on SDL's dummy display: every frame is stepped, only changed ones are drawn.
TEST(WindowFrames, AStillWindowDrawsItsFirstFrameOnlyAndAMovingOneEveryFrame) {
    Engine::Runtime runtime{TestOptions()};
    VillageScene village = BuildVillage(runtime);
    std::string error;
    auto front = Desktop::FrontEnd::OpenWindow(runtime, error);
    ASSERT_TRUE(front) << error;
    // Twenty frames pass in the runtime while one is drawn: the first has nothing to compare with,
    // and the other nineteen find nothing changed.
    front->Play(20);
    EXPECT_EQ(runtime.GetTime().frameCount, 20);
    EXPECT_EQ(front->FramesDrawn(), 1);

    // Moves its node up by 0.01 on each update, which is enough for every one of the next twenty
    // frames to count as changed: 1 + 20 = 21 drawn in all.
    struct Rising : Engine::Behaviour {
        void Update() override { GetNode()->SetLocalPosition(GetNode()->LocalPosition() + Engine::Vec3{0, 0.01f, 0}); }
    };
    village.building->AddComponent<Rising>();
    front->Play(20);
    EXPECT_EQ(runtime.GetTime().frameCount, 40);
    EXPECT_EQ(front->FramesDrawn(), 21);
}

}  // namespace
}  // namespace DesktopTests
