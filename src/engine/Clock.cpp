/*
 * Tells the time from one of two sources: a pinned instant, or the system clock plus an
 * accumulated shift. Whole seconds and local dates all derive from UtcSecondsPrecise, so pinning
 * or advancing the clock moves them together.
 */
#include "Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace Engine {

namespace {

LocalDate FromTm(const std::tm& tm) {
    // std::tm counts years from 1900 and months from 0.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

double Clock::UtcSecondsPrecise() const {
    if (fixedUtc) return *fixedUtc;
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count() + advanced;
}

// Floor, not a plain cast, which rounds towards zero: -0.5 must give -1.
int64_t Clock::UtcSeconds() const { return static_cast<int64_t>(std::floor(UtcSecondsPrecise())); }

LocalDate Clock::LocalNow() const { return ToLocal(UtcSeconds()); }

LocalDate Clock::ToLocal(int64_t utcSeconds) const {
    std::tm tm{};
    if (localOffset) {
        // The offset is added first and the sum read as UTC, so the system's zone plays no part: 0
        // with an offset of 3600 gives 01:00.
        std::time_t shifted = static_cast<std::time_t>(utcSeconds + *localOffset);
        gmtime_r(&shifted, &tm);
    } else {
        std::time_t t = static_cast<std::time_t>(utcSeconds);
        localtime_r(&t, &tm);
    }
    return FromTm(tm);
}

int64_t Clock::LocalOffsetAt(int64_t utcSeconds) const {
    if (localOffset) return *localOffset;
    std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
}

void Clock::SetFixed(double utcSeconds) {
    fixedUtc = utcSeconds;
    advanced = 0;
}

void Clock::Advance(double seconds) {
    if (fixedUtc)
        *fixedUtc += seconds;
    else
        advanced += seconds;
}

void Clock::UseSystemTime() {
    fixedUtc.reset();
    advanced = 0;
}

void Clock::SetLocalOffset(std::optional<int64_t> offsetSeconds) { localOffset = offsetSeconds; }

}  // namespace Engine
