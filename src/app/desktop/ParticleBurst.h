#pragma once
// How a playing particle effect looks: a short burst of sparks flying out from its centre.
#include <cstdint>

#include "engine/Math.h"

namespace Engine {
class ParticleSystem;
}

namespace Desktop {

class Painter;

// 0 at the burst's start, 1 at its end; a looping effect bursts once a second.
float BurstProgress(const Engine::ParticleSystem& effect, double now);
// Output pixels; `seed` varies the sparks from one effect to another.
void DrawBurst(Painter& painter, Engine::Vec2 centre, float radius, float progress, float alpha, uint64_t seed);

}  // namespace Desktop
