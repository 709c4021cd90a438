// Off-screen pictures of small scenes, checked for what a broken renderer would get wrong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>
#include <filesystem>
#include <set>

#include "TestScenes.h"
#include "app/desktop/AnimatorReveal.h"
#include "app/desktop/FrontEnd.h"
#include "app/desktop/OffscreenRenderer.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/ParticleSystem.h"
#include "engine/Sprite.h"

namespace DesktopTests {
namespace {

using Engine::Picture;

// Because the right and bottom edges are excluded, width and height are plain differences and
// regions that touch share no pixel.
struct Region {
    int x0, y0, x1, y1;  // picture pixels, top left origin, x1 and y1 excluded
};

// The region of the picture (540 x 960, half the canvas) that shows a canvas rect.
Region CanvasRegion(Engine::Vec2 centre, Engine::Vec2 size) {
    // Halves the canvas values and turns y over, with the top edge first. A rect centred on (540,
    // 620) and 600 x 150 in size gives x from 120 to 420 and y from 612 to 687, the fractions cut
    // off.
    return {static_cast<int>((centre.x - size.x / 2) / 2), static_cast<int>((1920 - centre.y - size.y / 2) / 2),
            static_cast<int>((centre.x + size.x / 2) / 2), static_cast<int>((1920 - centre.y + size.y / 2) / 2)};
}

// Packs red into the lowest byte, green into the next and blue into the third, which is why the
// tests below mask and shift by 8 and 16. Alpha is left out. The position is not checked, so it
// must lie inside the picture.
uint32_t Pixel(const Picture& p, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4;
    return p.rgba[at] | (p.rgba[at + 1] << 8) | (p.rgba[at + 2] << 16);
}

// The region has to fit into both pictures. A pixel counts once, however large or small its colour
// difference is.
int DifferentPixels(const Picture& a, const Picture& b, Region r) {
    int count = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) count += Pixel(a, x, y) != Pixel(b, x, y);
    return count;
}

// A region of a single colour gives 1, so a blank picture is easy to tell from a drawn one.
int DistinctColours(const Picture& p, Region r) {
    std::set<uint32_t> colours;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) colours.insert(Pixel(p, x, y));
    return static_cast<int>(colours.size());
}

const Region Whole{0, 0, 540, 960};

class ScreenshotTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
    // renderer without checking it again.
    void SetUp() override {
        std::string error;
        renderer = Desktop::OffscreenRenderer::Create(TestFonts(), error);
        ASSERT_TRUE(renderer) << error;
    }
    // Renders the scene with no field focused. The reveal is passed along so that appearance
    // animations it has observed affect the picture.
    Picture Render() { return renderer->Render(runtime, {&reveal, nullptr, nullptr}); }

    Engine::Runtime runtime{TestOptions()};
    Desktop::AnimatorReveal reveal;
    std::unique_ptr<Desktop::OffscreenRenderer> renderer;
};

TEST_F(ScreenshotTest, LoginFormIsDrawnWithItsTitleAndButtonLabel) {
    LoginScene login = BuildLogin(runtime);
    const Picture shown = Render();
    ASSERT_EQ(shown.width, 540);
    ASSERT_EQ(shown.height, 960);
    EXPECT_GT(DistinctColours(shown, Whole), 20) << "a blank or single-colour picture";

    const Region title = CanvasRegion({540, 1500}, {900, 200});
    const Region button = CanvasRegion({540, 620}, {600, 150});
    // Clearing the texts and drawing again isolates them: the two pictures can differ only where a
    // text was. Differences are then demanded on the title and the button and ruled out in an area
    // that has neither.
    login.title->text.clear();
    login.loginNode->FindChild("Text")->GetComponent<Engine::Text>()->text.clear();
    const Picture unlabelled = Render();
    EXPECT_GT(DifferentPixels(shown, unlabelled, title), 500) << "the title text is not drawn where its rect is";
    EXPECT_GT(DifferentPixels(shown, unlabelled, button), 200) << "the button's label is not drawn on the button";
    EXPECT_EQ(DifferentPixels(shown, unlabelled, CanvasRegion({540, 300}, {1080, 300})), 0) << "text drawn elsewhere";
}

TEST_F(ScreenshotTest, PasswordCharactersAreHiddenButCounted) {
    LoginScene login = BuildLogin(runtime);
    const Region password = CanvasRegion({540, 840}, {800, 120});
    const Region email = CanvasRegion({540, 1000}, {800, 120});
    login.password->SetTextWithoutNotify("abcdef");
    login.email->SetTextWithoutNotify("abcdef");
    const Picture first = Render();
    // Both texts have six characters before and after. The password must therefore look the same
    // while the e-mail field changes, and the seventh character added later must show as one more
    // mark.
    login.password->SetTextWithoutNotify("uvwxyz");
    login.email->SetTextWithoutNotify("uvwxyz");
    const Picture second = Render();
    EXPECT_EQ(DifferentPixels(first, second, password), 0) << "the password's letters show";
    EXPECT_GT(DifferentPixels(first, second, email), 50) << "an ordinary field does not show its text";
    login.password->SetTextWithoutNotify("uvwxyz1");
    EXPECT_GT(DifferentPixels(second, Render(), password), 20) << "a hidden character is not marked";
}

TEST_F(ScreenshotTest, FocusedFieldShowsACaret) {
    LoginScene login = BuildLogin(runtime);
    const Region email = CanvasRegion({540, 1000}, {800, 120});
    const Picture unfocused = Render();
    // The focused field is handed to the renderer with the frame, so no router or key event is
    // needed to make the caret appear.
    const Picture focused = renderer->Render(runtime, {&reveal, login.email, nullptr});
    EXPECT_GT(DifferentPixels(unfocused, focused, email), 20);
}

// The main font has no Chinese: without the fallback both characters are the same box.
TEST_F(ScreenshotTest, CharactersTheFontLacksComeFromTheFallback) {
    Engine::Node* canvas = MakeCanvas(runtime);
    Engine::Text* label = AddText(AddPanel(canvas, "Name", {540, 960}, {800, 200}), "\xE9\xA3\x9F", 120, {0, 0, 0, 1});
    const Region where = CanvasRegion({540, 960}, {800, 200});
    // Draws the same label with two different characters and counts the pixels that change between
    // them. With a font that has both the shapes differ; with one that has neither the same box is
    // drawn twice and the count is 0.
    auto differ = [&](Desktop::OffscreenRenderer& r) {
        label->text = "\xE9\xA3\x9F";  // 食
        const Picture food = r.Render(runtime, {&reveal, nullptr, nullptr});
        label->text = "\xE7\x89\xA9";  // 物
        return DifferentPixels(food, r.Render(runtime, {&reveal, nullptr, nullptr}), where);
    };
    Desktop::FontFiles withoutFallback = TestFonts();
    ASSERT_TRUE(withoutFallback.fallback) << "install fonts-wqy-microhei (scripts/setup does)";
    EXPECT_GT(differ(*renderer), 200) << "two different characters drawn alike";
    // Takes the fallback away for a control run. If the characters still differed, the main font
    // would contain them and the check above would say nothing about the fallback.
    withoutFallback.fallback.reset();
    std::string error;
    auto plain = Desktop::OffscreenRenderer::Create(withoutFallback, error);
    ASSERT_TRUE(plain) << error;
    EXPECT_EQ(differ(*plain), 0) << "the main font has these characters after all: the check proves nothing";
}

// A picture still on its way (the browser's second download) is left out until it is in,
// not drawn as a box of its tint.
TEST_F(ScreenshotTest, APictureNotInYetIsLeftOut) {
    Engine::Node* canvas = MakeCanvas(runtime);
    const Picture without = Render();
    // The sprite has a size but no picture yet, which is the state that must draw nothing.
    auto late = std::make_shared<Engine::Sprite>();
    late->width = late->height = 64;
    AddImage(AddPanel(canvas, "Late", {540, 960}, {400, 400}), {1, 1, 1, 1})->sprite = late;
    EXPECT_EQ(DifferentPixels(without, Render(), Whole), 0);
    // The image shares this sprite, so filling in the picture here reaches the canvas without
    // assigning the sprite again. All bytes are 90, alpha included, so it is drawn partly
    // transparent.
    late->picture = std::make_shared<const Picture>(Picture{64, 64, std::vector<uint8_t>(64 * 64 * 4, 90)});
    EXPECT_GT(DifferentPixels(without, Render(), CanvasRegion({540, 960}, {400, 400})), 1000);
}

// A fine pattern drawn at a quarter of its size averages out to grey instead of sampling
// into black and white blocks (what a small window showed of every picture).
TEST_F(ScreenshotTest, APictureDrawnSmallIsFilteredNotSampled) {
    // Starts out all white and opaque; the loops then blacken the pixels whose x + y is odd,
    // leaving alpha alone, so black and white fill equal shares.
    Engine::Picture checks{256, 256, std::vector<uint8_t>(256 * 256 * 4, 255)};
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            if ((x + y) % 2) {
                uint8_t* p = &checks.rgba[(static_cast<size_t>(y) * 256 + static_cast<size_t>(x)) * 4];
                p[0] = p[1] = p[2] = 0;
            }
    Engine::Node* canvas = MakeCanvas(runtime);
    Engine::Node* icon = AddPanel(canvas, "Icon", {540, 960}, {106, 106});  // 53 x 53 picture pixels
    AddImage(icon, Engine::Color::White())->sprite = Engine::Sprite::FromPicture("checks", checks);
    const Picture shown = Render();
    // 46 x 46 picture pixels from the middle of the 53 x 53 icon. The rim is left out because it
    // may blend with the background.
    const Region inner = CanvasRegion({540, 960}, {92, 92});
    // Counts pixels whose red is more than 40 away from 128, the middle between black and white.
    // Averaging many checks lands near it, while picking single ones gives 0 or 255. Red is
    // enough, as the pattern has no colour.
    int far = 0;
    for (int y = inner.y0; y < inner.y1; ++y)
        for (int x = inner.x0; x < inner.x1; ++x)
            far += std::abs(static_cast<int>(Pixel(shown, x, y) & 0xFF) - 128) > 40;
    EXPECT_EQ(far, 0) << "pixels that are nearly black or white";
}

// A text never spills out of a one-line rect onto its neighbours, however long it is.
TEST_F(ScreenshotTest, ALongNameStaysInItsLine) {
    Engine::Node* canvas = MakeCanvas(runtime);
    Engine::Text* label = AddText(AddPanel(canvas, "Name", {540, 960}, {800, 80}), "", 48, {0, 0, 0, 1});
    const Picture empty = Render();
    for (const char* text :
         {"guestEEQAM6QCUW@guest.mealvillage.dev", "a really long name that goes on and on v", "19880000000"}) {
        label->text = text;
        const Picture shown = Render();
        // The label's rect covers canvas y 920 to 1000. The two regions checked next begin right
        // at its edges, 1000 to 1200 and 720 to 920, and run the canvas's full width, so spilling
        // by a row of pixels is enough to fail.
        EXPECT_GT(DifferentPixels(empty, shown, CanvasRegion({540, 960}, {800, 80})), 100) << text;
        EXPECT_EQ(DifferentPixels(empty, shown, CanvasRegion({540, 1100}, {1080, 200})), 0) << text << " above";
        EXPECT_EQ(DifferentPixels(empty, shown, CanvasRegion({540, 820}, {1080, 200})), 0) << text << " below";
    }
}

TEST_F(ScreenshotTest, VillageShowsGroundUnderSkyCountersAndABuildingThatGrowsWithItsLevel) {
    VillageScene village = BuildVillage(runtime);
    const Picture level1 = Render();
    EXPECT_GT(DistinctColours(level1, Whole), 20);
    // Sky at the top, green ground at the bottom.
    const uint32_t top = Pixel(level1, 270, 5), bottom = Pixel(level1, 270, 950);
    EXPECT_GT((top >> 16) & 0xFF, top & 0xFF) << "the sky is not blue";
    EXPECT_GT((bottom >> 8) & 0xFF, bottom & 0xFF) << "the ground is not green";
    EXPECT_GT((bottom >> 8) & 0xFF, (bottom >> 16) & 0xFF) << "the ground is not green";

    SetBuildingLevel(village, 4);
    const Picture level4 = Render();
    // The building stands at the world origin, which the camera shows in the middle.
    EXPECT_GT(DifferentPixels(level1, level4, {120, 200, 420, 760}), 1000) << "the building did not grow";
    // The counter is drawn over the world and must not change when the building grows.
    EXPECT_EQ(DifferentPixels(level1, level4, CanvasRegion({300, 1820}, {400, 100})), 0);

    const Region counter = CanvasRegion({300, 1820}, {400, 100});
    // Emptying the text leaves the counter's background in place, so the difference counted is the
    // text's own.
    village.coins->text = "";
    EXPECT_GT(DifferentPixels(level4, Render(), counter), 300) << "the counter's text is not drawn on the counter";
}

TEST_F(ScreenshotTest, NearerSolidsCoverFartherOnesWhateverTheirOrder) {
    for (bool nearFirst : {true, false}) {
        // A scene of its own for each order, so that the cubes of the first round are not in the
        // second.
        Engine::Runtime scene{TestOptions()};
        Engine::Node* cameraNode = scene.CreateNode("Camera");
        cameraNode->AddComponent<Engine::Camera>()->isMain = true;
        auto cube = [&](float z, Engine::Color color) {
            scene.CreateNode("Cube")
                ->AddComponent<Engine::Model>(Engine::Primitive::Cube, color)
                ->GetNode()
                ->SetLocalPosition({0, 0, z});
        };
        // The two rounds differ only in when the near red cube is created. Painting in creation
        // order would let the blue one at distance 9 cover it in the first round, so depth has to
        // decide.
        if (nearFirst) cube(5, {1, 0, 0, 1});
        cube(9, {0, 0, 1, 1});
        if (!nearFirst) cube(5, {1, 0, 0, 1});
        const Picture p = renderer->Render(scene, {});
        const uint32_t centre = Pixel(p, 270, 480);
        EXPECT_GT(centre & 0xFF, (centre >> 16) & 0xFF) << "near cube " << (nearFirst ? "first" : "last");
    }
}

TEST_F(ScreenshotTest, SolidsBehindTheCameraAreNotDrawnAndAGroundReachingBehindItIs) {
    Engine::Node* cameraNode = runtime.CreateNode("Camera");
    cameraNode->SetLocalPosition({0, 2, 0});
    cameraNode->AddComponent<Engine::Camera>()->isMain = true;
    // The plane is 100 deep and centred under the camera, so it reaches 50 behind it. Its
    // triangles have to be cut at the camera: dropping them whole would lose the ground in front
    // as well.
    runtime.CreateNode("Ground")->AddComponent<Engine::Model>(Engine::Primitive::Plane, Engine::Color{0, 1, 0, 1},
                                                              Engine::Vec3{100, 1, 100});
    Engine::Node* behind = runtime.CreateNode("Behind");
    // The cube is 4 wide and sits at z -5, so it fills -7 to -3, wholly behind a camera at 0.
    // Projected without a check for depth it could turn up in the picture as a red shape.
    behind->SetLocalPosition({0, 2, -5});
    behind->AddComponent<Engine::Model>(Engine::Primitive::Cube, Engine::Color{1, 0, 0, 1}, Engine::Vec3{4, 4, 4});
    const Picture p = Render();
    const uint32_t below = Pixel(p, 270, 900);
    EXPECT_GT((below >> 8) & 0xFF, 100u) << "the ground under the camera is missing";
    // Samples the middle column every 40 rows, where a cube straight behind the camera would
    // appear.
    for (int y = 0; y < 960; y += 40) EXPECT_LT(Pixel(p, 270, y) & 0xFF, 200u) << "something behind the camera shows";
}

TEST_F(ScreenshotTest, AppearanceStatePopsTheNodeIn) {
    Engine::Node* canvas = MakeCanvas(runtime);
    Engine::Node* tip = AddPanel(canvas, "Tip", {540, 960}, {800, 200});
    AddImage(tip, {0.2f, 0.2f, 0.8f, 1});
    auto* animator = tip->AddComponent<Engine::Animator>();
    // A patch of 10 x 10 picture pixels just inside the tip's upper left corner. It is covered
    // when the node has its full size and bare while the node is still small, so more than half of
    // its 100 pixels must change.
    const Region corner = CanvasRegion({160, 1040}, {20, 20});
    const Picture idle = Render();

    animator->SetInteger("state", 1);
    // The reveal learns of the new state by looking at the runtime, so it has to observe after the
    // state is set and before the picture is drawn.
    reveal.Observe(runtime);
    const Picture starting = Render();
    EXPECT_GT(DifferentPixels(idle, starting, corner), 50) << "the appearance does not start small";
    // Thirty steps of a sixtieth make half a second, by which time the appearance must be over.
    // The reveal then observes again, and the picture has to equal the idle one exactly.
    for (int i = 0; i < 30; ++i) runtime.Step(1.0f / 60);
    reveal.Observe(runtime);
    EXPECT_EQ(DifferentPixels(idle, Render(), Whole), 0) << "the appearance does not end at the node's own look";
}

TEST_F(ScreenshotTest, PlayingParticleEffectShowsABurst) {
    Engine::Node* canvas = MakeCanvas(runtime);
    Engine::Node* effectNode = AddPanel(canvas, "Burst", {540, 960}, {200, 200});
    auto* effect = effectNode->AddComponent<Engine::ParticleSystem>();
    effect->Stop();  // it started on waking
    const Picture quiet = Render();
    effect->Play();
    // Gives the burst a fifth of a second to spread. The region checked is twice the node's width
    // and height, since particles may leave its rect.
    runtime.Step(0.2f);
    EXPECT_GT(DifferentPixels(quiet, Render(), CanvasRegion({540, 960}, {400, 400})), 100);
}

TEST_F(ScreenshotTest, WindowShapedOutputIsLetterboxed) {
    BuildLogin(runtime);
    std::string error;
    auto wide = Desktop::OffscreenRenderer::Create(TestFonts(), error, 800, 600);
    ASSERT_TRUE(wide) << error;
    const Picture p = wide->Render(runtime, {});
    // The canvas is 600 * 1080 / 1920 = 337.5 wide, centred: the sides are bars.
    EXPECT_EQ(Pixel(p, 5, 300), Pixel(p, 795, 300));
    EXPECT_NE(Pixel(p, 5, 300), Pixel(p, 400, 300));
}

TEST(HeadlessScreenshot, WritesAPngOrSaysWhyNot) {
    Engine::Runtime runtime{TestOptions()};
    BuildLogin(runtime);
    auto front = Desktop::FrontEnd::Headless(runtime);
    const auto file = std::filesystem::temp_directory_path() / ("mv-desktop-" + std::to_string(getpid())) / "login.png";
    // The folder is not created beforehand, so the screenshot has to make it. The call returns the
    // reason for a failure, and an empty one stands for success.
    ASSERT_EQ(front->Screenshot(file), "");
    std::string error;
    const auto picture = Engine::LoadImageFile(file, &error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->width, 540);
    EXPECT_EQ(picture->height, 960);
    // Removing the first picture matters for the last check, which would otherwise find that file
    // and not a wrongly written second one.
    std::filesystem::remove_all(file.parent_path());

    // With the font setting pointing nowhere, the screenshot fails and says what to do.
    setenv("MV_FONT", "/nonexistent/font.ttf", 1);
    auto fontless = Desktop::FrontEnd::Headless(runtime);
    const std::string why = fontless->Screenshot(file);
    // The variable belongs to the whole process, so it is cleared as soon as the call is over,
    // before anything else can look for a font.
    unsetenv("MV_FONT");
    EXPECT_NE(why.find("MV_FONT"), std::string::npos) << why;
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace DesktopTests
