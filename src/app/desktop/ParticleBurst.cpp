/*
 * Draws one moment of a spark burst from its progress alone: nothing is kept between frames, so
 * the same seed gives the same sparks each time and they fly along straight lines.
 */
#include "app/desktop/ParticleBurst.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/desktop/Painter.h"
#include "engine/ParticleSystem.h"

namespace Desktop {

float BurstProgress(const Engine::ParticleSystem& effect, double now) {
    // The fraction of the clock's second: 12.75 gives 0.75. A duration of zero also comes here,
    // which avoids dividing by it.
    if (effect.loop || effect.duration <= 0) return static_cast<float>(now - std::floor(now));
    return std::clamp(effect.PlayTime() / effect.duration, 0.0f, 1.0f);
}

void DrawBurst(Painter& painter, Engine::Vec2 centre, float radius, float progress, float alpha, uint64_t seed) {
    constexpr int sparks = 14;
    const float pi = std::numbers::pi_v<float>;
    // Fast at first, then slowing: half way through, the sparks have covered 0.75 of their reach.
    const float out = 1 - (1 - progress) * (1 - progress);
    const float fade = alpha * (1 - progress);
    if (fade <= 0.01f || radius <= 0) return;
    // A soft flash at the heart while the burst is young.
    painter.FillCircle(centre, radius * (0.25f + 0.35f * out), Engine::Color{1, 0.95f, 0.7f, 0.35f * fade});
    for (int i = 0; i < sparks; ++i) {
        const uint64_t h = (seed + static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
        const float jitter = static_cast<float>(h >> 40) / static_cast<float>(1 << 24);  // 0..1
        // Jitter moves a spark by at most 0.6 of its slot, so neighbours keep their order round
        // the circle.
        const float angle = 2 * pi * (static_cast<float>(i) + jitter * 0.6f) / sparks;
        const float reach = radius * (0.55f + 0.45f * jitter) * out;
        const Engine::Vec2 at{centre.x + std::cos(angle) * reach, centre.y + std::sin(angle) * reach};
        const float size = std::max(1.5f, radius * 0.09f * (1 - 0.5f * progress));
        const Engine::Color colour =
            (i % 3 == 0) ? Engine::Color{1, 0.55f, 0.15f, fade} : Engine::Color{1, 0.85f, 0.2f, fade};
        painter.FillCircle(at, size, colour);
    }
}

}  // namespace Desktop
