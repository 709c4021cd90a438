#pragma once
// A particle effect, kept as its play state: it plays for `duration` seconds of game time
// (for ever when looping), stops when its node is hidden, and with playOnAwake starts each
// time it becomes active.
#include "Playback.h"

namespace Engine {

class ParticleSystem : public Playback {
public:
    float duration = 1;

    ParticleSystem() { playOnAwake = true; }

protected:
    float FrameAdvance() const override;
    float Length() const override { return duration; }
};

}  // namespace Engine
