/*
 * Turns UTC seconds into a decimal 64-bit number, with ticks in the low 62 bits and a kind mark
 * above them, and back.
 */
#include "spin/LocalTimeStamp.h"

#include <charconv>
#include <cmath>

namespace Spin {
namespace {

constexpr uint64_t TickMask = (uint64_t{1} << 62) - 1;

}  // namespace

int64_t LocalTimeBinary(double utcSeconds) {
    // Ticks since 1970 first: added to the epoch in whole numbers they stay exact.
    const double sinceEpoch = std::round(utcSeconds * TicksPerSecond);
    uint64_t ticks = 0;  // also for not a number
    // Compared while still a double, since casting one outside the int64_t range is undefined;
    // moments too early stay at 0 ticks.
    if (sinceEpoch >= static_cast<double>(TickMask - TicksAtUnixEpoch)) {
        ticks = TickMask;
    } else if (sinceEpoch > -static_cast<double>(TicksAtUnixEpoch)) {
        ticks = static_cast<uint64_t>(TicksAtUnixEpoch + static_cast<int64_t>(sinceEpoch));
    }
    return static_cast<int64_t>(ticks | (LocalKind << 62));
}

std::string EncodeLocalTimeStamp(double utcSeconds) { return std::to_string(LocalTimeBinary(utcSeconds)); }

std::optional<double> DecodeLocalTimeStamp(std::string_view text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be a number: "12x" is refused although it starts with digits.
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    const int64_t sinceEpoch = static_cast<int64_t>(static_cast<uint64_t>(value) & TickMask) - TicksAtUnixEpoch;
    // Whole seconds and the remainder are converted separately, because a large tick count can
    // exceed the 53 bits a double holds exactly.
    return static_cast<double>(sinceEpoch / TicksPerSecond) +
           static_cast<double>(sinceEpoch % TicksPerSecond) / TicksPerSecond;
}

}  // namespace Spin
