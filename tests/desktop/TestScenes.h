#pragma once
// Small scenes that exercise every kind of thing the front end draws or routes: a login-like
// form, a village with a camera, ground, a building and counters.
#include <string>

#include "app/desktop/FontLocator.h"
#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/InputField.h"
#include "engine/Model.h"
#include "engine/Runtime.h"
#include "engine/Text.h"

namespace DesktopTests {

// In memory, fixed seed, never a real display or sound card.
Engine::RuntimeOptions TestOptions();
// The font the tests draw with; fails the test when none is installed.
Desktop::FontFiles TestFonts();

// A root canvas node filling the screen.
Engine::Node* MakeCanvas(Engine::Runtime& runtime, const std::string& name = "Canvas");
// A child with a rect centred at `centre` (canvas pixels from the bottom left, parent filling
// the screen) of `size`.
Engine::Node* AddPanel(Engine::Node* parent, const std::string& name, Engine::Vec2 centre, Engine::Vec2 size);
Engine::Image* AddImage(Engine::Node* node, Engine::Color color);
Engine::Text* AddText(Engine::Node* node, const std::string& text, int fontSize, Engine::Color color,
                      Engine::TextAlignment alignment = Engine::TextAlignment::MiddleCenter);

struct LoginScene {
    Engine::InputField* email = nullptr;
    Engine::InputField* password = nullptr;
    Engine::Button* login = nullptr;
    Engine::Node* loginNode = nullptr;
    Engine::Text* title = nullptr;
};
LoginScene BuildLogin(Engine::Runtime& runtime);

struct VillageScene {
    Engine::Node* building = nullptr;  // its Model is the looks of level 1
    Engine::Text* coins = nullptr;
    Engine::Node* coinsNode = nullptr;
};
VillageScene BuildVillage(Engine::Runtime& runtime);
// The building as it looks at `level`: taller with every level.
void SetBuildingLevel(VillageScene& village, int level);

}  // namespace DesktopTests
