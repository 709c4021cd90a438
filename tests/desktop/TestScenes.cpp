/*
 * Builds the scenes that the desktop tests draw and click, out of small helpers that add a node or
 * component and return it for further settings. Panels sit on a canvas at fixed coordinates, and
 * the tests repeat these numbers when they click or compare regions, so moving something here
 * means changing them there. The scene builders return pointers to the parts a test may want to
 * change.
 */
#include "TestScenes.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/Camera.h"

namespace DesktopTests {

Engine::RuntimeOptions TestOptions() {
    // SDL reads these two when its video and audio start, so the options have to be made before
    // that. The 1 replaces a value that is already set.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Engine::RuntimeOptions options;
    options.seed = 3;
    return options;
}

Desktop::FontFiles TestFonts() {
    Desktop::FontLookup lookup = Desktop::LocateFont(Desktop::FontSearch::FromEnvironment());
    // EXPECT rather than ASSERT, because gtest's ASSERT can only leave a function that returns
    // nothing. After a failure the caller goes on with empty FontFiles.
    EXPECT_TRUE(lookup.files) << lookup.error;
    return lookup.files.value_or(Desktop::FontFiles{});
}

Engine::Node* MakeCanvas(Engine::Runtime& runtime, const std::string& name) {
    Engine::Node* canvas = runtime.CreateNode(name);
    canvas->AddRect().Stretch();
    return canvas;
}

Engine::Node* AddPanel(Engine::Node* parent, const std::string& name, Engine::Vec2 centre, Engine::Vec2 size) {
    Engine::Node* node = parent->CreateChild(name);
    Engine::RectTransform& rect = node->AddRect();
    // With both anchors on the parent's bottom left corner, sizeDelta is the plain size and the
    // position counts from that corner: the login button at (540, 620), sized 600 x 150, covers x
    // 240 to 840.
    rect.anchorMin = rect.anchorMax = {0, 0};
    rect.anchoredPosition = centre;
    rect.sizeDelta = size;
    return node;
}

Engine::Image* AddImage(Engine::Node* node, Engine::Color color) {
    auto* image = node->AddComponent<Engine::Image>();
    image->color = color;
    return image;
}

Engine::Text* AddText(Engine::Node* node, const std::string& text, int fontSize, Engine::Color color,
                      Engine::TextAlignment alignment) {
    auto* label = node->AddComponent<Engine::Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->color = color;
    label->alignment = alignment;
    return label;
}

LoginScene BuildLogin(Engine::Runtime& runtime) {
    LoginScene scene;
    Engine::Node* canvas = MakeCanvas(runtime);
    // Added first, so the rest of the form lies above it. It covers the whole canvas, so tests
    // that want presses to reach the world turn off its raycastTarget.
    AddImage(AddPanel(canvas, "Backdrop", {540, 960}, {1080, 1920}), {0.98f, 0.86f, 0.55f, 1});
    Engine::Node* title = AddPanel(canvas, "Title", {540, 1500}, {900, 200});
    scene.title = AddText(title, "Meal Village", 110, {0.35f, 0.2f, 0.1f, 1});

    auto field = [&](const std::string& name, float y, Engine::InputContentType type) {
        Engine::Node* node = AddPanel(canvas, name, {540, y}, {800, 120});
        AddImage(node, Engine::Color::White());
        auto* input = node->AddComponent<Engine::InputField>();
        input->contentType = type;
        return input;
    };
    scene.email = field("Email", 1000, Engine::InputContentType::EmailAddress);
    scene.email->onEndEdit.AddListener("SetEmail", [](const std::string&) {});
    scene.password = field("Password", 840, Engine::InputContentType::Password);
    scene.password->onEndEdit.AddListener("SetPassword", [](const std::string&) {});

    scene.loginNode = AddPanel(canvas, "Login", {540, 620}, {600, 150});
    AddImage(scene.loginNode, {0.3f, 0.7f, 0.3f, 1});
    scene.login = scene.loginNode->AddComponent<Engine::Button>();
    Engine::Node* label = scene.loginNode->CreateChild("Text");
    label->AddRect().Stretch();
    AddText(label, "Log in", 60, Engine::Color::White());
    return scene;
}

VillageScene BuildVillage(Engine::Runtime& runtime) {
    VillageScene scene;
    Engine::Node* cameraNode = runtime.CreateNode("Main Camera");
    // Seen from 12 up and 16 back, the origin lies about 37 degrees down, so the tilt of 35 puts
    // it close to the middle of the picture.
    cameraNode->SetLocalPosition({0, 12, -16});
    cameraNode->SetLocalEulerAngles({35, 0, 0});
    auto* camera = cameraNode->AddComponent<Engine::Camera>();
    camera->isMain = true;

    Engine::Node* ground = runtime.CreateNode("Ground");
    ground->AddComponent<Engine::Model>(Engine::Primitive::Plane, Engine::Color{0.45f, 0.78f, 0.35f, 1},
                                        Engine::Vec3{40, 1, 40});
    scene.building = runtime.CreateNode("Building0");
    scene.building->AddComponent<Engine::Model>(Engine::Primitive::Cube, Engine::Color{0.9f, 0.5f, 0.3f, 1});
    SetBuildingLevel(scene, 1);

    Engine::Node* canvas = MakeCanvas(runtime);
    scene.coinsNode = AddPanel(canvas, "Coins", {300, 1820}, {400, 100});
    AddImage(scene.coinsNode, {0, 0, 0, 0.35f});
    Engine::Node* value = scene.coinsNode->CreateChild("Value");
    value->AddRect().Stretch();
    scene.coins = AddText(value, "12345", 60, Engine::Color::White());
    return scene;
}

void SetBuildingLevel(VillageScene& village, int level) {
    // Level 1 is 2 high and level 4 is 5. The centre is raised by half the height, so the base
    // stays at y 0 while the top goes up.
    const float height = 1.0f + static_cast<float>(level);
    village.building->SetLocalPosition({0, height / 2, 0});
    village.building->GetComponent<Engine::Model>()->size = {3, height, 3};
}

}  // namespace DesktopTests
