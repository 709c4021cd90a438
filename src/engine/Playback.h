#pragma once
// The play state shared by sounds and particle effects: playing from Play until its length
// has passed (for ever when looping or when the length is unknown), stopped when hidden,
// restarted on each activation with playOnAwake. The front end turns the state into sound
// or pictures.
#include <limits>

#include "Behaviour.h"

namespace Engine {

class Playback : public Behaviour {
public:
    bool loop = false;
    bool playOnAwake = false;

    // Ignored while not enabled and active, or when there is nothing to play.
    void Play();
    void Stop() { playing = false; }
    bool IsPlaying() const { return playing; }
    float PlayTime() const { return playTime; }

protected:
    static constexpr float UnknownLength = std::numeric_limits<float>::infinity();

    // Whether there is something to play at all.
    virtual bool HasSomethingToPlay() const { return true; }
    // Seconds of play that this frame adds.
    virtual float FrameAdvance() const = 0;
    // Seconds until the play ends by itself; UnknownLength: never.
    virtual float Length() const = 0;

    void OnEnable() override;
    void OnDisable() override { playing = false; }
    void Update() override;

private:
    bool playing = false;
    float playTime = 0;
};

}  // namespace Engine
