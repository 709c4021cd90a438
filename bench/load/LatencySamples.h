#pragma once
// Latencies of one kind (a write's answer, a notification), gathered per connection and
// merged at the end.
#include <chrono>
#include <cstdint>
#include <vector>

namespace Load {

class LatencySamples {
public:
    void Add(std::chrono::nanoseconds latency) { samples.push_back(latency.count()); }
    void Merge(const LatencySamples& other);
    size_t Count() const { return samples.size(); }
    // Nearest-rank percentile (0 < percent <= 100) in milliseconds; 0 without samples.
    double PercentileMs(double percent) const;

private:
    std::vector<int64_t> samples;  // nanoseconds
};

}  // namespace Load
