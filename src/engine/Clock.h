#pragma once
// Wall clock of the device: UTC seconds and the local calendar date. Settable in tests.
// Frame thread only.
#include <cstdint>
#include <optional>

namespace Engine {

struct LocalDate {
    int year;
    int month;  // 1..12
    int day;    // 1..31
    int hour;
    int minute;
    int second;
};

class Clock {
public:
    // Whole seconds since 1970-01-01 UTC (rounded down).
    int64_t UtcSeconds() const;
    // Seconds with sub-second precision, for timers that span app restarts.
    double UtcSecondsPrecise() const;
    // The device's local date and time at the current instant.
    LocalDate LocalNow() const;
    LocalDate ToLocal(int64_t utcSeconds) const;
    // Local time minus UTC at that instant, in seconds (the fixed offset when one is set).
    int64_t LocalOffsetAt(int64_t utcSeconds) const;

    // Tests and the driver: pin the clock to a fixed instant, or move it forward.
    // Advance on the system clock shifts it by that much until UseSystemTime.
    void SetFixed(double utcSeconds);
    void Advance(double seconds);
    // Back to the system's clock, without any shift.
    void UseSystemTime();
    // Offset of local time from UTC in seconds; unset follows the system's zone.
    void SetLocalOffset(std::optional<int64_t> offsetSeconds);

private:
    std::optional<double> fixedUtc;
    double advanced = 0;
    std::optional<int64_t> localOffset;
};

}  // namespace Engine
