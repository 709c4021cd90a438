#pragma once
// Mixes the playing sounds into stereo float frames. Frame thread: Sync once per frame with
// what the audio sources want; audio thread: Mix. The caller serialises the two (the SDL
// device lock).
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Desktop {

// Interleaved stereo samples at the mixer's rate.
struct SoundClip {
    std::vector<float> samples;
    size_t Frames() const { return samples.size() / 2; }
};

struct VoiceRequest {
    uint64_t source = 0;  // the audio source's creation id
    std::shared_ptr<const SoundClip> clip;
    float volume = 1;  // master volume included
    float pitch = 1;
    bool loop = false;
    bool restart = false;  // the source was started again since the last Sync
};

class AudioMixer {
public:
    // Voices of sources missing from `requests` stop.
    void Sync(const std::vector<VoiceRequest>& requests);
    // Fills `frames` stereo frames (2 x frames floats).
    void Mix(float* out, int frames);
    size_t VoiceCount() const { return voices.size(); }

private:
    struct Voice {
        std::shared_ptr<const SoundClip> clip;
        double position = 0;  // in frames
        float volume = 1;
        float pitch = 1;
        bool loop = false;
        bool finished = false;
    };
    std::map<uint64_t, Voice> voices;
};

}  // namespace Desktop
