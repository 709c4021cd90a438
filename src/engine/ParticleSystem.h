#pragma once
// A particle effect, kept as its play state: it plays for `duration` seconds of game time
// (for ever when looping), stops when its node is hidden, and with playOnAwake starts each
// time it becomes active.
#include "Behaviour.h"

namespace Engine {

class ParticleSystem : public Behaviour {
public:
    float duration = 1;
    bool loop = false;
    bool playOnAwake = true;

    // Ignored while the effect is not enabled and active.
    void Play();
    void Stop() { playing = false; }
    bool IsPlaying() const { return playing; }
    float PlayTime() const { return playTime; }

protected:
    void OnEnable() override;
    void OnDisable() override { playing = false; }
    void Update() override;

private:
    bool playing = false;
    float playTime = 0;
};

}  // namespace Engine
