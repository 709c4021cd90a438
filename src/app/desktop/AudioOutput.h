#pragma once
// Plays the runtime's audio sources on SDL's audio device. A source's clip name is the file
// assets/Sounds/<clip>.wav; it plays at the source's volume times the master volume, at its
// pitch, looping when asked. A source that does not know its clip's length learns it from
// the file, so that it ends, and can be started again, as the clip does. Sources on nodes
// that are being removed are not heard. Without an audio device the game runs silent after
// one information line.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "app/desktop/AudioMixer.h"

namespace Engine {
class Runtime;
}

namespace Desktop {

class AudioOutput {
public:
    static constexpr int SampleRate = 44100;

    enum class Sink {
        Silent,  // clips are still read (their lengths matter), nothing is heard
        Device,  // the default audio device; silent without one
        Buffer,  // mixed only into what Render asks for: sound checked without a device
    };

    AudioOutput(Engine::Runtime& runtime, Sink sink);
    // Device or Silent.
    AudioOutput(Engine::Runtime& runtime, bool openDevice)
        : AudioOutput(runtime, openDevice ? Sink::Device : Sink::Silent) {}
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Once per frame, after the frame's step.
    void Sync();
    bool Silent() const { return device == 0 && sink != Sink::Buffer; }
    // Buffer sink: mixes the next `frames` stereo frames (2 x frames floats) of what Sync
    // last handed over; other sinks write silence.
    void Render(float* out, int frames);

    // Clips whose files are on their way (the browser's second download): their sources stay
    // silent, without a warning, until ClipsArrived.
    void AwaitClips(std::set<std::string> names) { awaited = std::move(names); }
    void ClipsArrived() { awaited.clear(); }

    // The clip file of a name; none for names that could leave the sound folder.
    static std::optional<std::filesystem::path> ClipFile(const std::filesystem::path& folder, const std::string& clip);

private:
    struct LoadedClip {
        std::shared_ptr<const SoundClip> sound;  // null when silent
        float seconds = 0;
    };
    const LoadedClip* Clip(const std::string& name);
    static void Callback(void* self, uint8_t* stream, int bytes);

    Engine::Runtime& runtime;
    Sink sink;
    std::filesystem::path folder;
    uint32_t device = 0;
    AudioMixer mixer;
    std::map<std::string, LoadedClip> clips;
    std::set<std::string> missing;           // warned about once
    std::set<std::string> awaited;           // on their way: silent, without a warning
    std::map<uint64_t, float> lastPlayTime;  // by source creation id
};

}  // namespace Desktop
