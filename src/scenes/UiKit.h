#pragma once
// Small builders for canvas nodes of the 1080 x 1920 portrait canvas: positions are the
// node's centre relative to its parent's centre, in canvas units.
#include <functional>
#include <string>

#include "engine/Math.h"

namespace Engine {
class Button;
class Node;
}  // namespace Engine

namespace Scenes {

inline constexpr float CanvasWidth = 1080;
inline constexpr float CanvasHeight = 1920;

// The palette every window shares: dark ink on cream cards.
inline constexpr Engine::Color Ink{0.2f, 0.16f, 0.12f, 1};
inline constexpr Engine::Color Cream{1, 0.97f, 0.88f, 0.96f};

// A node with a rect of `size` centred at `centre`.
Engine::Node& UiNode(Engine::Node& parent, std::string name, Engine::Vec2 centre, Engine::Vec2 size);
// A node stretched over its parent.
Engine::Node& UiFill(Engine::Node& parent, std::string name);
Engine::Node& UiPanel(Engine::Node& parent, std::string name, Engine::Vec2 centre, Engine::Vec2 size,
                      Engine::Color color);
Engine::Node& UiText(Engine::Node& parent, std::string name, Engine::Vec2 centre, Engine::Vec2 size,
                     std::string text, int fontSize, Engine::Color color);
Engine::Node& UiIcon(Engine::Node& parent, std::string name, Engine::Vec2 centre, Engine::Vec2 size,
                     const std::string& spritePath);
// A round, picture-less button with a centred label; its click runs `handler` bound under
// `operation`.
Engine::Button& UiButton(Engine::Node& parent, std::string name, Engine::Vec2 centre, Engine::Vec2 size,
                         Engine::Color color, std::string label, std::string operation, std::function<void()> handler);

}  // namespace Scenes
