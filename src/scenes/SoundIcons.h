#pragma once
// The mute button's two pictures, drawn here rather than packaged: a speaker with its sound
// waves (sound on) and the same speaker crossed out in red (muted).
#include "engine/Sprite.h"

namespace Scenes {

Engine::SpritePtr SoundOnIcon();
Engine::SpritePtr SoundOffIcon();

}  // namespace Scenes
