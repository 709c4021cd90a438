#include "AudioSource.h"

#include "Runtime.h"

namespace Engine {

float AudioSource::EffectiveVolume() const { return volume * GetRuntime().MasterVolume(); }

void AudioSource::Play() {
    if (clip.empty() || !IsActiveAndEnabled()) return;
    playing = true;
    playTime = 0;
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::Update() {
    if (!playing || loop || clipLength <= 0) return;
    playTime += GetRuntime().GetTime().unscaledDeltaTime * std::fabs(pitch);
    if (playTime >= clipLength) playing = false;
}

}  // namespace Engine
