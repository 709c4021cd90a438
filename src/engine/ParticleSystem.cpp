#include "ParticleSystem.h"

#include "Runtime.h"

namespace Engine {

void ParticleSystem::Play() {
    if (!IsActiveAndEnabled()) return;
    playing = true;
    playTime = 0;
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleSystem::Update() {
    if (!playing || loop) return;
    playTime += GetRuntime().GetTime().deltaTime;
    if (playTime >= duration) playing = false;
}

}  // namespace Engine
