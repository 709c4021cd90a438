/*
 * Turns the state of the runtime's audio sources into voices for the mixer, once per frame. Sync
 * looks up the clip of each playing source, read from disk at first use and then kept, and hands
 * the mixer the full list of voices wanted now. With a device, SDL's audio thread pulls the mixed
 * sound through Callback, so the mixer is shared and Sync changes it under the device lock. With
 * the buffer sink the caller pulls it through Render instead. With neither, clips are still read
 * for their lengths.
 */
#include "app/desktop/AudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/AudioSource.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"

namespace Desktop {
namespace {

// A slash fails the character test, so a name cannot leave the folder: "coin.2" passes, "../coin"
// does not. The cast matters because isalnum is undefined for negative char values.
bool SafeClipName(const std::string& clip) {
    if (clip.empty() || clip.size() > 128 || clip.find("..") != std::string::npos) return false;
    return std::all_of(clip.begin(), clip.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ' ' || c == '.';
    });
}

// Without a sound server or card, opening a device only gets the sound libraries' complaints
// printed; a driver chosen through SDL_AUDIODRIVER is always tried.
bool MayHaveSoundOutput(std::string& why) {
    if (const char* asked = std::getenv("SDL_AUDIODRIVER"); asked && *asked) return true;
    if (const char* pulse = std::getenv("PULSE_SERVER"); pulse && *pulse) return true;
    // Passing an error code makes exists answer false on trouble instead of throwing.
    std::error_code error;
    if (const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR"); runtimeDir && *runtimeDir) {
        const std::filesystem::path dir = runtimeDir;
        if (std::filesystem::exists(dir / "pulse" / "native", error) ||
            std::filesystem::exists(dir / "pipewire-0", error))
            return true;
    }
    if (std::filesystem::exists("/dev/snd", error)) return true;
    why = "no sound server and no /dev/snd";
    return false;
}

}  // namespace

std::optional<std::filesystem::path> AudioOutput::ClipFile(const std::filesystem::path& folder,
                                                           const std::string& clip) {
    if (!SafeClipName(clip)) return std::nullopt;
    return folder / (clip + ".wav");
}

// Each early return leaves device at 0, which Sync and the destructor take as no device. A failed
// open therefore has to quit the audio subsystem here itself.
AudioOutput::AudioOutput(Engine::Runtime& runtime, Sink sink)
    : runtime(runtime), sink(sink), folder(runtime.GetResources().Folder() / "Sounds") {
    if (sink != Sink::Device) return;
    if (std::string why; !MayHaveSoundOutput(why)) {
        runtime.GetLog().Info("no audio device (" + why + "); the game runs silent");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        runtime.GetLog().Info(std::string("no audio output (") + SDL_GetError() + "); the game runs silent");
        return;
    }
    SDL_AudioSpec want{};
    want.freq = SampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The last 0 allows no change to the wanted format: SDL converts where the hardware differs,
    // so Callback can count on stereo floats at SampleRate.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        runtime.GetLog().Info(std::string("no audio device (") + SDL_GetError() + "); the game runs silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(device, 0);
}

AudioOutput::~AudioOutput() {
    if (device == 0) return;
    // Closing ends the callbacks before the mixer they use is destroyed.
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::Render(float* out, int frames) {
    if (sink == Sink::Buffer) return mixer.Mix(out, frames);
    std::fill(out, out + static_cast<size_t>(std::max(frames, 0)) * 2, 0.0f);
}

void AudioOutput::Callback(void* self, uint8_t* stream, int bytes) {
    // A stereo frame is 2 floats, 8 bytes, so 8192 bytes ask for 1024 frames.
    static_cast<AudioOutput*>(self)->mixer.Mix(reinterpret_cast<float*>(stream),
                                               bytes / static_cast<int>(2 * sizeof(float)));
}

const AudioOutput::LoadedClip* AudioOutput::Clip(const std::string& name) {
    if (auto found = clips.find(name); found != clips.end()) return &found->second;
    // Awaited names are not marked missing, so they are tried once ClipsArrived has cleared them.
    if (missing.contains(name) || awaited.contains(name)) return nullptr;
    const auto file = ClipFile(folder, name);
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!file || !SDL_LoadWAV(file->c_str(), &spec, &buffer, &length)) {
        missing.insert(name);
        runtime.GetLog().Warning("sound clip '" + name + "' not found: expected " +
                                 (folder / (name + ".wav")).string() +
                                 " (scripts/make-sounds writes the game's clips)");
        return nullptr;
    }
    LoadedClip loaded;
    // 16-bit stereo has 4 bytes a frame: 176400 bytes are 44100 frames, one second at 44100 Hz.
    const int frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    if (frameBytes > 0 && spec.freq > 0)
        loaded.seconds = static_cast<float>(length / frameBytes) / static_cast<float>(spec.freq);
    if (device != 0 || sink == Sink::Buffer) {
        SDL_AudioCVT convert;
        if (SDL_BuildAudioCVT(&convert, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 2, SampleRate) >= 0) {
            // SDL converts in place, so the buffer must have room for len_mult times the input;
            // len_cvt then tells how much of it is result.
            std::vector<Uint8> work(static_cast<size_t>(length) * static_cast<size_t>(std::max(convert.len_mult, 1)));
            std::memcpy(work.data(), buffer, length);
            convert.buf = work.data();
            convert.len = static_cast<int>(length);
            if (SDL_ConvertAudio(&convert) == 0) {
                auto sound = std::make_shared<SoundClip>();
                sound->samples.resize(static_cast<size_t>(convert.len_cvt) / sizeof(float));
                std::memcpy(sound->samples.data(), work.data(), sound->samples.size() * sizeof(float));
                loaded.sound = std::move(sound);
            }
        }
    }
    SDL_FreeWAV(buffer);
    return &clips.emplace(name, std::move(loaded)).first->second;
}

void AudioOutput::Sync() {
    std::vector<VoiceRequest> requests;
    std::map<uint64_t, float> seen;
    for (Engine::AudioSource* source : runtime.FindObjectsOfType<Engine::AudioSource>()) {
        // A source whose node is on its way out (a scene's second music) is not heard.
        if (!source->IsPlaying() || source->GetNode()->IsLeaving()) continue;
        const LoadedClip* clip = Clip(source->clip);
        if (!clip) continue;
        if (source->clipLength <= 0 && clip->seconds > 0) source->clipLength = clip->seconds;
        const uint64_t id = source->CreationId();
        // Going from 2.5 last frame to 0.1 now means a restart; a source not heard last frame has
        // no entry, so it is not flagged.
        auto last = lastPlayTime.find(id);
        // Play() again sets the play time back to 0.
        const bool restart = last != lastPlayTime.end() && source->PlayTime() < last->second;
        seen[id] = source->PlayTime();
        requests.push_back({id, clip->sound, source->EffectiveVolume(), source->pitch, source->loop, restart});
    }
    // Replacing the whole map forgets sources that stopped or went away.
    lastPlayTime = std::move(seen);
    if (sink == Sink::Buffer) return mixer.Sync(requests);
    if (device == 0) return;
    // Keeps the audio thread out of Mix while the voices change.
    SDL_LockAudioDevice(device);
    mixer.Sync(requests);
    SDL_UnlockAudioDevice(device);
}

}  // namespace Desktop
