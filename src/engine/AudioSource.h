#pragma once
// A sound source, kept as its play state; the front end makes the sound. It plays at
// volume x the runtime's master volume, stops when hidden, and a clip of known length ends
// after that many real seconds (divided by the pitch) unless it loops. Audio ignores the
// time scale.
#include <cmath>
#include <string>

#include "Playback.h"

namespace Engine {

class AudioSource : public Playback {
public:
    std::string clip;      // clip name; empty: nothing to play
    float clipLength = 0;  // seconds; 0: unknown, plays until stopped
    float pitch = 1;

    float Volume() const { return volume; }
    void SetVolume(float value) { volume = std::isnan(value) ? 0.0f : Clamp(value); }
    float EffectiveVolume() const;

protected:
    bool HasSomethingToPlay() const override { return !clip.empty(); }
    float FrameAdvance() const override;
    float Length() const override { return clipLength > 0 ? clipLength : UnknownLength; }

private:
    static float Clamp(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
    float volume = 1;
};

}  // namespace Engine
