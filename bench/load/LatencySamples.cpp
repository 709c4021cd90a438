/*
 * Keeps raw nanosecond samples and picks percentiles from them on demand.
 */
#include "load/LatencySamples.h"

#include <algorithm>
#include <cmath>

namespace Load {

void LatencySamples::Merge(const LatencySamples& other) {
    samples.insert(samples.end(), other.samples.begin(), other.samples.end());
}

double LatencySamples::PercentileMs(double percent) const {
    if (samples.empty()) return 0;
    // Ten samples: p50 gives rank 5, index 4; p99 gives ceil(9.9) = 10, index 9.
    const double rank = std::ceil(percent / 100.0 * static_cast<double>(samples.size()));
    const size_t index = static_cast<size_t>(std::clamp(rank, 1.0, static_cast<double>(samples.size()))) - 1;
    // nth_element reorders its input, so it works on a copy.
    std::vector<int64_t> copy = samples;
    std::nth_element(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(index), copy.end());
    return static_cast<double>(copy[index]) / 1e6;
}

}  // namespace Load
