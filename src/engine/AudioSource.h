#pragma once
// A sound source, kept as its play state; the front end makes the sound. It plays at
// volume x the runtime's master volume, stops when hidden, and a clip of known length ends
// after that many real seconds (divided by the pitch) unless it loops. Audio ignores the
// time scale.
#include <cmath>
#include <string>

#include "Behaviour.h"

namespace Engine {

class AudioSource : public Behaviour {
public:
    std::string clip;      // clip name; empty: nothing to play
    float clipLength = 0;  // seconds; 0: unknown, plays until stopped
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = false;

    float Volume() const { return volume; }
    void SetVolume(float value) { volume = std::isnan(value) ? 0.0f : Clamp(value); }
    float EffectiveVolume() const;

    // Ignored without a clip or while not enabled and active.
    void Play();
    void Stop() { playing = false; }
    bool IsPlaying() const { return playing; }
    float PlayTime() const { return playTime; }

protected:
    void OnEnable() override;
    void OnDisable() override { playing = false; }
    void Update() override;

private:
    static float Clamp(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
    float volume = 1;
    bool playing = false;
    float playTime = 0;
};

}  // namespace Engine
