#pragma once
// Pieces the quest builders share: picture buttons and the blank picture of an image that
// shows nothing until it is given one.
#include <functional>
#include <string>

#include "engine/Math.h"
#include "engine/Sprite.h"
#include "scenes/UiKit.h"

namespace Engine {
class Button;
class Node;
}  // namespace Engine

namespace Scenes {

inline constexpr Engine::Color QuestGreen{0.3f, 0.7f, 0.35f, 1};
inline constexpr Engine::Color QuestGrey{0.45f, 0.47f, 0.53f, 1};
inline constexpr Engine::Color QuestGold{0.95f, 0.65f, 0.1f, 1};

// A button drawn as the sprite at `spritePath`, with no label.
Engine::Button& UiSpriteButton(Engine::Node& parent, std::string name, Engine::Vec2 centre, Engine::Vec2 size,
                               const std::string& spritePath, std::string operation, std::function<void()> handler);
// A fully transparent picture.
Engine::SpritePtr BlankSprite();

}  // namespace Scenes
