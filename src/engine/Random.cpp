#include "Random.h"

#include <algorithm>

namespace Engine {

namespace {

// 2^24 steps: every step is exact in a float, and both 0 and 1 are reachable.
constexpr uint64_t FloatSteps = uint64_t{1} << 24;

}  // namespace

Random::Random() {
    std::random_device device;
    Seed((uint64_t{device()} << 32) ^ device());
}

Random::Random(uint64_t seed) : generator(seed) {}

void Random::Seed(uint64_t seed) { generator.seed(seed); }

int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int32_t> distribution(minInclusive, maxExclusive - 1);
    return distribution(generator);
}

float Random::Range(float minInclusive, float maxInclusive) {
    std::uniform_int_distribution<uint64_t> steps(0, FloatSteps);
    uint64_t step = steps(generator);
    if (step == 0) return minInclusive;
    if (step == FloatSteps) return maxInclusive;
    float t = static_cast<float>(step) / static_cast<float>(FloatSteps);
    float value = minInclusive + (maxInclusive - minInclusive) * t;
    // Rounding may step just past an end; the contract is the closed interval.
    return std::clamp(value, std::min(minInclusive, maxInclusive), std::max(minInclusive, maxInclusive));
}

float Random::Value() { return Range(0.0f, 1.0f); }

}  // namespace Engine
