/*
 * Play restarts the clock, then Update adds FrameAdvance until Length is reached; looping or an
 * unknown length leaves the clock standing still.
 */
#include "Playback.h"

namespace Engine {

void Playback::Play() {
    if (!HasSomethingToPlay() || !IsActiveAndEnabled()) return;
    playing = true;
    playTime = 0;
}

void Playback::OnEnable() {
    if (playOnAwake) Play();
}

void Playback::Update() {
    const float length = Length();
    if (!playing || loop || length == UnknownLength) return;
    playTime += FrameAdvance();
    if (playTime >= length) playing = false;
}

}  // namespace Engine
