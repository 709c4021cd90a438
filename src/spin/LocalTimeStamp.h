#pragma once
// The moment stored under "sysString": the decimal text of a signed 64-bit number whose bits
// 0-61 count 100-nanosecond ticks of UTC since 0001-01-01 00:00 and whose bits 62-63 hold the
// kind 2 (local time), which makes the number negative. The ticks are UTC whatever the kind,
// so the moment reads back the same in any time zone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Spin {

inline constexpr int64_t TicksPerSecond = 10'000'000;
inline constexpr int64_t TicksAtUnixEpoch = 621'355'968'000'000'000;  // 1970-01-01 00:00 UTC
inline constexpr uint64_t LocalKind = 2;

// Seconds since 1970 UTC as the stored number; moments outside the tick range are held at
// its ends.
int64_t LocalTimeBinary(double utcSeconds);
std::string EncodeLocalTimeStamp(double utcSeconds);
// Seconds since 1970 UTC; none unless the whole text is one decimal 64-bit number.
std::optional<double> DecodeLocalTimeStamp(std::string_view text);

}  // namespace Spin
