#pragma once
// A node's own loader of packaged resources: synchronous loads by address, where
// "resources://" + path selects the application's packaged resources.
#include <string_view>

#include "engine/Sprite.h"

namespace Engine {
class Component;
struct Template;
}  // namespace Engine

namespace Lumenkit {

class ResLoader {
public:
    explicit ResLoader(const Engine::Component& owner) : owner(owner) {}

    // None (and the engine's warning) when nothing is packaged at the address.
    const Engine::Template* LoadTemplate(std::string_view address) const;
    Engine::SpritePtr LoadSprite(std::string_view address) const;

private:
    const Engine::Component& owner;
};

}  // namespace Lumenkit
