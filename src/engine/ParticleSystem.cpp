/*
 * Advances an effect's play time by the runtime clock's current deltaTime.
 */
#include "ParticleSystem.h"

#include "Runtime.h"

namespace Engine {

float ParticleSystem::FrameAdvance() const { return GetRuntime().GetTime().deltaTime; }

}  // namespace Engine
