#pragma once
// Small builders for canvas nodes of the 1080 x 1920 portrait canvas: positions are the
// node's centre relative to its parent's centre, in canvas units.
#include <functional>
#include <string>

#include "engine/Math.h"

namespace Engine {
class Button;
class InputField;
class Node;
enum class InputContentType;
}  // namespace Engine

namespace Scenes {

inline constexpr float CanvasWidth = 1080;
inline constexpr float CanvasHeight = 1920;

// The palette every window shares: dark ink on opaque cream cards over a dimmed backdrop.
inline constexpr Engine::Color Ink{0.2f, 0.16f, 0.12f, 1};
inline constexpr Engine::Color Muted{0.45f, 0.42f, 0.38f, 1};
inline constexpr Engine::Color Cream{1, 0.97f, 0.88f, 1};
inline constexpr Engine::Color Backdrop{0, 0, 0, 0.55f};
// Buttons and rows: go ahead, stop or lose something, a raid, a list's row.
inline constexpr Engine::Color Go{0.3f, 0.7f, 0.3f, 1};
inline constexpr Engine::Color Danger{0.85f, 0.25f, 0.2f, 1};
inline constexpr Engine::Color Raid{0.85f, 0.2f, 0.2f, 1};
inline constexpr Engine::Color RowColor{1, 1, 1, 0.9f};

// A node with a rect of `size` centred at `centre`.
Engine::Node& UiNode(Engine::Node& parent, std::string name, Engine::Vec2 centre, Engine::Vec2 size);
// A node stretched over its parent.
Engine::Node& UiFill(Engine::Node& parent, std::string name);
Engine::Node& UiPanel(Engine::Node& parent, std::string name, Engine::Vec2 centre, Engine::Vec2 size,
                      Engine::Color color);
Engine::Node& UiText(Engine::Node& parent, std::string name, Engine::Vec2 centre, Engine::Vec2 size, std::string text,
                     int fontSize, Engine::Color color);
// UiText aligned to the left of its rect, as list rows show names and messages.
Engine::Node& UiLeftText(Engine::Node& parent, std::string name, Engine::Vec2 centre, Engine::Vec2 size,
                         std::string text, int fontSize, Engine::Color color);
Engine::Node& UiIcon(Engine::Node& parent, std::string name, Engine::Vec2 centre, Engine::Vec2 size,
                     const std::string& spritePath);
// A window over the whole screen: a dimmed "Backdrop" that closes the window when pressed
// outside the window's card, and Escape (ClosableWindow); `close` unset hides the window's
// node. The card and its contents go after the backdrop, as the window's later children.
Engine::Node& UiWindow(Engine::Node& parent, std::string name, std::function<void()> close = {});
// Escape closes this window (when it is the topmost open one) through `close`.
void CloseOnEscape(Engine::Node& window, std::function<void()> close);

// A round, picture-less button with a centred label; its click runs `handler` bound under
// `operation`.
Engine::Button& UiButton(Engine::Node& parent, std::string name, Engine::Vec2 centre, Engine::Vec2 size,
                         Engine::Color color, std::string label, std::string operation, std::function<void()> handler);

// A white one-line input of `width` with a grey placeholder; its end of editing is bound to
// `operation` (what the driver's `type` names), running `onEnd` when given.
Engine::InputField& UiInput(Engine::Node& parent, std::string name, Engine::Vec2 centre, float width,
                            const std::string& placeholder, Engine::InputContentType type, std::string operation,
                            std::function<void(const std::string&)> onEnd = {});

}  // namespace Scenes
