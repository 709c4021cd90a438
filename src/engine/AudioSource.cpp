/*
 * Combines a source's own settings with the runtime's master volume and real frame time.
 */
#include "AudioSource.h"

#include "Runtime.h"

namespace Engine {

float AudioSource::EffectiveVolume() const { return volume * GetRuntime().MasterVolume(); }

// The sign of the pitch is ignored: -2 uses up a clip as fast as 2, and 0 holds it in place.
float AudioSource::FrameAdvance() const { return GetRuntime().GetTime().unscaledDeltaTime * std::fabs(pitch); }

}  // namespace Engine
