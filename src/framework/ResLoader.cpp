/*
 * Forwards each load to the runtime of the owning component, asked for on every call; the owner is
 * held by reference and must outlive the loader.
 */
#include "framework/ResLoader.h"

#include "engine/Runtime.h"

namespace Lumenkit {

const Engine::Template* ResLoader::LoadTemplate(std::string_view address) const {
    return owner.GetRuntime().LoadTemplate(address);
}

Engine::SpritePtr ResLoader::LoadSprite(std::string_view address) const {
    return owner.GetRuntime().LoadSprite(address);
}

}  // namespace Lumenkit
