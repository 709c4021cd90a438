#include "spin/LocalTimeStamp.h"

#include <charconv>
#include <cmath>

namespace Spin {
namespace {

constexpr uint64_t TickMask = (uint64_t{1} << 62) - 1;

}  // namespace

int64_t LocalTimeBinary(double utcSeconds) {
    double ticks = static_cast<double>(TicksAtUnixEpoch) + std::round(utcSeconds * TicksPerSecond);
    if (!(ticks >= 0)) ticks = 0;  // also not a number
    const uint64_t held = ticks >= static_cast<double>(TickMask) ? TickMask : static_cast<uint64_t>(ticks);
    return static_cast<int64_t>(held | (LocalKind << 62));
}

std::string EncodeLocalTimeStamp(double utcSeconds) { return std::to_string(LocalTimeBinary(utcSeconds)); }

std::optional<double> DecodeLocalTimeStamp(std::string_view text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    const int64_t ticks = static_cast<int64_t>(static_cast<uint64_t>(value) & TickMask);
    return static_cast<double>(ticks - TicksAtUnixEpoch) / TicksPerSecond;
}

}  // namespace Spin
