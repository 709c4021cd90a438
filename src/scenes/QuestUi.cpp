/*
 * Makes buttons drawn as a picture by putting a sprite on an ordinary unlabelled button, and
 * supplies a one-pixel transparent sprite.
 */
#include "scenes/QuestUi.h"

#include "engine/Button.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Runtime.h"
#include "scenes/UiKit.h"

namespace Scenes {

Engine::Button& UiSpriteButton(Engine::Node& parent, std::string name, Engine::Vec2 centre, Engine::Vec2 size,
                               const std::string& spritePath, std::string operation, std::function<void()> handler) {
    // White is the neutral tint, so the sprite put on below keeps its own colours.
    Engine::Button& button = UiButton(parent, std::move(name), centre, size, Engine::Color::White(), "",
                                      std::move(operation), std::move(handler));
    button.GetNode()->GetComponent<Engine::Image>()->sprite = parent.GetRuntime().LoadSprite(spritePath);
    return button;
}

Engine::SpritePtr BlankSprite() { return Engine::Sprite::FromPicture("blank", Engine::Picture{1, 1, {0, 0, 0, 0}}); }

}  // namespace Scenes
