#pragma once
// Seedable uniform random numbers. Range(int a, int b) never yields b; Range(float a, float b)
// may yield either end. One generator per owner; not shared across threads.
#include <cstdint>
#include <random>

namespace Engine {

class Random {
public:
    Random();  // seeded from the system's entropy
    explicit Random(uint64_t seed);
    void Seed(uint64_t seed);

    int32_t Range(int32_t minInclusive, int32_t maxExclusive);  // returns min when max <= min
    // Either order of the ends is accepted; the result lies between them, ends included.
    float Range(float minInclusive, float maxInclusive);
    float Value();  // [0, 1]

private:
    std::mt19937_64 generator;
};

}  // namespace Engine
