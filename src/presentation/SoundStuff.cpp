/*
 * Runs one audio source per clip entry, with the state of each clip spread over parallel vectors
 * under the same index. Awake sizes those vectors, the public calls start or stop sources or write
 * fade and timer state, and Update then moves fades and timed plays on frame by frame. StopClip is
 * a fade from the clip's Volumes entry to 0, and EndFade settles how a fade finishes. Volumes
 * comes from the scene and may be shorter than the other vectors, so its length is checked
 * separately.
 */
#include "presentation/SoundStuff.h"

#include "engine/AudioSource.h"
#include "engine/Log.h"
#include "engine/Math.h"
#include "engine/Node.h"
#include "engine/Random.h"
#include "engine/Runtime.h"

void SoundStuff::Awake() {
    const size_t n = clips.size();
    sources.assign(n, nullptr);
    pitches.assign(n, 0);
    soundLerpsTime.assign(n, 0);
    soundLerpsSpeed.assign(n, 0);
    soundLerpsMin.assign(n, 0);
    soundLerpsMax.assign(n, 0);
    playTime.assign(n, Timer(0));
    playTimeActive.assign(n, false);
    for (size_t i = 0; i < n; ++i) {
        Engine::AudioSource* source = GetNode()->AddComponent<Engine::AudioSource>();
        source->playOnAwake = false;
        sources[i] = source;
        // An entry without a name keeps its source, so that indexes still match clips, but its
        // recorded pitch stays 0.
        if (clips[i].empty()) continue;
        source->clip = clips[i];
        pitches[i] = source->pitch;
        source->SetVolume(0);
    }
    if (Volumes.size() < n)
        GetRuntime().GetLog().Error("SoundStuff '" + GetNode()->Name() + "': " + std::to_string(n) + " clips but " +
                                    std::to_string(Volumes.size()) +
                                    " Volumes; give every clip its volume in the scene");
}

bool SoundStuff::Has(int32_t i, const char* operation) {
    if (i >= 0 && static_cast<size_t>(i) < sources.size() && sources[static_cast<size_t>(i)]) return true;
    GetRuntime().GetLog().Error("SoundStuff." + std::string(operation) + ": no clip " + std::to_string(i) + " in '" +
                                GetNode()->Name() + "', which has " + std::to_string(sources.size()));
    return false;
}

void SoundStuff::PlayClip(int32_t i) {
    if (!Has(i, "PlayClip")) return;
    soundLerpsTime[static_cast<size_t>(i)] = -1;
    sources[static_cast<size_t>(i)]->Play();
}

void SoundStuff::PlayClipRandomPitch(int32_t i) {
    // Checks the range here instead of through Has, because a miss is only an info line for this
    // call. Volumes is checked as well, since it is indexed below.
    const bool playable = i >= 0 && static_cast<size_t>(i) < sources.size() && sources[static_cast<size_t>(i)] &&
                          static_cast<size_t>(i) < Volumes.size();
    if (!playable) {
        GetRuntime().GetLog().Info(CouldNotPlayLine);
        return;
    }
    const size_t k = static_cast<size_t>(i);
    // Takes the clip out of Update's fade loop, which would otherwise overwrite the volume set
    // below.
    soundLerpsTime[k] = -1;
    Engine::AudioSource& source = *sources[k];
    source.SetVolume(Volumes[k]);
    source.pitch = GetRuntime().GetRandom().Range(pitches[k] - 0.1f, pitches[k] + 0.1f);
    source.Play();
}

void SoundStuff::StopClip(int32_t i) { StopClip(i, StopFadeSeconds); }

void SoundStuff::StopClip(int32_t i, float time) {
    if (!Has(i, "StopClip")) return;
    if (static_cast<size_t>(i) >= Volumes.size()) {
        GetRuntime().GetLog().Error("SoundStuff.StopClip: clip " + std::to_string(i) + " has no entry in Volumes");
        return;
    }
    SoundLerp(i, time, Volumes[static_cast<size_t>(i)], 0);
}

void SoundStuff::SoundLerp(int32_t i, float time, float min, float max) {
    if (!Has(i, "SoundLerp")) return;
    const size_t k = static_cast<size_t>(i);
    soundLerpsMin[k] = min;
    soundLerpsMax[k] = max;
    // Without a length the speed would be infinite, or not a number in a frozen frame.
    if (!(time > 0)) {
        soundLerpsTime[k] = 0;
        return EndFade(k);
    }
    soundLerpsTime[k] = 1;
    soundLerpsSpeed[k] = 1 / time;
}

void SoundStuff::StopAllClips() {
    for (Engine::AudioSource* source : sources)
        if (source) source->Stop();
}

void SoundStuff::SetLoop(int32_t i) {
    if (Has(i, "SetLoop")) sources[static_cast<size_t>(i)]->loop = true;
}

void SoundStuff::SetVolume(int32_t i, float x) {
    if (!Has(i, "SetVolume")) return;
    // Fills the gap with zeros: with one entry and i = 3, entries 1 and 2 become 0 and play
    // silently through PlayClipRandomPitch until they are set.
    if (Volumes.size() <= static_cast<size_t>(i)) Volumes.resize(static_cast<size_t>(i) + 1, 0);
    Volumes[static_cast<size_t>(i)] = x;
}

void SoundStuff::PlayForTime(int32_t i, float time) {
    if (!Has(i, "PlayForTime")) return;
    PlayClip(i);
    // A second call for the same clip replaces the timer, so the stop counts from the latest call.
    playTime[static_cast<size_t>(i)] = Timer(time);
    playTimeActive[static_cast<size_t>(i)] = true;
}

void SoundStuff::StopLastMusic() { StopClip(lastClipIndex); }

// When a name is listed twice the first entry wins. An empty name matches nothing, even though
// clips may hold empty entries.
int32_t SoundStuff::IndexOf(std::string_view clip) const {
    if (clip.empty()) return -1;
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i] == clip) return static_cast<int32_t>(i);
    return -1;
}

bool SoundStuff::PlayNamed(std::string_view clip) {
    const int32_t i = IndexOf(clip);
    if (i < 0) return false;
    PlayClipRandomPitch(i);
    return true;
}

// The target volume decides the ending: 0 stops the source, while another value is set exactly,
// because the last step in Update falls short of it.
void SoundStuff::EndFade(size_t i) {
    if (soundLerpsMax[i] != 0) {
        sources[i]->SetVolume(soundLerpsMax[i]);
    } else {
        sources[i]->Stop();
    }
}

void SoundStuff::Update() {
    const float frameTime = GetRuntime().GetTime().deltaTime;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!(soundLerpsTime[i] > 0)) continue;
        // Example: a 0.5 s fade has speed 2, so a frame of 0.1 s brings the progress from 1 to
        // 0.8. The blend below then gets weight 0.2, and a stop that began at volume 1 is at 0.8.
        soundLerpsTime[i] -= frameTime * soundLerpsSpeed[i];
        if (soundLerpsTime[i] <= 0) {
            EndFade(i);
            return;
        }
        sources[i]->SetVolume(Engine::Lerp(soundLerpsMin[i], soundLerpsMax[i], 1 - soundLerpsTime[i]));
    }
    for (size_t j = 0; j < sources.size(); ++j) {
        if (!playTimeActive[j]) continue;
        if (playTime[j].countDown()) {
            // Cleared so that the stop is asked for once. The fade it starts first moves in the
            // next frame, as the fade loop above has already run.
            playTimeActive[j] = false;
            StopClip(static_cast<int32_t>(j));
        }
    }
}
