/*
 * Keeps one voice per audio source and adds them up into a stereo buffer. Sync matches the voices
 * to the current requests while keeping their positions, and Mix reads the clips and moves those
 * positions on. Both change the same map, so they must not overlap.
 */
#include "app/desktop/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace Desktop {

void AudioMixer::Sync(const std::vector<VoiceRequest>& requests) {
    std::set<uint64_t> wanted;
    for (const VoiceRequest& request : requests) {
        // A request without samples is not marked wanted, so an older voice of that source is
        // dropped below. It also means Mix never meets a null clip or a length of 0.
        if (!request.clip || request.clip->Frames() == 0) continue;
        wanted.insert(request.source);
        auto [it, added] = voices.try_emplace(request.source);
        Voice& voice = it->second;
        if (added || request.restart || voice.clip != request.clip) {
            voice.clip = request.clip;
            voice.position = 0;
            voice.finished = false;
        }
        voice.volume = std::clamp(request.volume, 0.0f, 1.0f);
        // Only the size of the pitch counts: -2 plays forward at double speed, and 0 becomes 0.05.
        voice.pitch = std::isfinite(request.pitch) ? std::clamp(std::fabs(request.pitch), 0.05f, 4.0f) : 1.0f;
        voice.loop = request.loop;
    }
    std::erase_if(voices, [&](const auto& entry) { return !wanted.contains(entry.first); });
}

void AudioMixer::Mix(float* out, int frames) {
    std::fill(out, out + static_cast<size_t>(std::max(frames, 0)) * 2, 0.0f);
    for (auto& [source, voice] : voices) {
        // A muted voice does not advance; it resumes where it was.
        if (voice.finished || voice.volume <= 0) continue;
        const auto& samples = voice.clip->samples;
        const double length = static_cast<double>(voice.clip->Frames());
        for (int f = 0; f < frames; ++f) {
            if (voice.position >= length) {
                if (!voice.loop) {
                    voice.finished = true;
                    break;
                }
                // Keeps the overrun, so a loop stays in time: 100.5 in a clip of 100 frames
                // continues at 0.5.
                voice.position = std::fmod(voice.position, length);
            }
            // Linear interpolation between neighbouring frames, for pitches other than 1.
            const size_t i = static_cast<size_t>(voice.position);
            // The last frame blends into the first when looping, otherwise into itself, so no read
            // passes the end.
            const size_t j = i + 1 < static_cast<size_t>(length) ? i + 1 : (voice.loop ? 0 : i);
            const float t = static_cast<float>(voice.position - static_cast<double>(i));
            out[2 * f] += (samples[2 * i] * (1 - t) + samples[2 * j] * t) * voice.volume;
            out[2 * f + 1] += (samples[2 * i + 1] * (1 - t) + samples[2 * j + 1] * t) * voice.volume;
            voice.position += voice.pitch;
        }
    }
    // Several loud voices can add up beyond the float sample range.
    for (int s = 0; s < frames * 2; ++s) out[s] = std::clamp(out[s], -1.0f, 1.0f);
}

}  // namespace Desktop
