#pragma once
// A bank of sound clips, one audio source each (made on this node at creation), operated by
// clip number from buttons and scene events: play, play with a slightly random pitch, fade
// out and stop, stop all, loop, and timed play (a play that fades out after a while).
// Sources start silent: PlayClip before any volume has been set plays at volume 0, while
// PlayClipRandomPitch and PlayNamed play at the clip's Volumes entry.
//
// A fade counts its progress from 1 down to 0; a play cancels it (progress -1). Fades and
// timed plays advance every frame; the frame in which a fade ends does no other sound work,
// so a second fade ending then ends one frame later.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Behaviour.h"
#include "framework/Timer.h"

namespace Engine {
class AudioSource;
}

class SoundStuff : public Engine::Behaviour {
public:
    static constexpr const char* CouldNotPlayLine = "could not play sound";
    static constexpr float StopFadeSeconds = 0.5f;

    // Scene settings: the clip names (assets/Sounds/<name>.wav; an entry may be empty) and
    // each clip's playing volume (at least one entry per clip).
    std::vector<std::string> clips;
    std::vector<float> Volumes;

    // Made at creation, one entry per clip.
    std::vector<Engine::AudioSource*> sources;
    std::vector<float> pitches;  // each source's pitch at creation: the centre of the random pitch
    std::vector<float> soundLerpsTime;
    std::vector<float> soundLerpsSpeed;  // 1 / fade seconds
    std::vector<float> soundLerpsMin;
    std::vector<float> soundLerpsMax;
    std::vector<Timer> playTime;
    std::vector<bool> playTimeActive;
    int32_t lastClipIndex = 0;

    // Starts clip i at its source's current volume.
    void PlayClip(int32_t i);
    // Starts clip i at Volumes[i] with a pitch within 0.1 of its recorded pitch; a clip that
    // cannot be played is the line "could not play sound", nothing more.
    void PlayClipRandomPitch(int32_t i);
    // Fades clip i from Volumes[i] to silence in 0.5 s (or `time`), then stops it.
    void StopClip(int32_t i);
    void StopClip(int32_t i, float time);
    // Fades clip i from `min` to `max` over `time` seconds; a fade to 0 stops the clip at
    // its end. A fade of no length (0 or less) ends at once.
    void SoundLerp(int32_t i, float time, float min, float max);
    // At once, without fading.
    void StopAllClips();
    void SetLoop(int32_t i);
    // Takes effect at the clip's next PlayClipRandomPitch or StopClip.
    void SetVolume(int32_t i, float x);
    // PlayClip, then StopClip once `time` seconds have passed.
    void PlayForTime(int32_t i, float time);
    void StopLastMusic();

    // The clip number of a clip name; -1 when this bank has none.
    int32_t IndexOf(std::string_view clip) const;
    // PlayClipRandomPitch of the named clip; false, and nothing played, without it.
    bool PlayNamed(std::string_view clip);

protected:
    void Awake() override;
    void Update() override;

private:
    // Whether i numbers a clip of this bank; otherwise an error line naming the operation.
    bool Has(int32_t i, const char* operation);
    void EndFade(size_t i);
};
