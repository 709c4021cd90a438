/*
 * Checks the clock in its three modes: a fixed instant, the system time with a shift, and local
 * dates made from either a given offset or the machine's zone. Tests on a fixed instant compare
 * exactly, while those on system time allow a few seconds for the real clock running on between
 * two readings. Local dates are compared field by field through one helper, so a failure names the
 * field that is wrong.
 */
#include "engine/Clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace Engine {
namespace {

void ExpectDate(const LocalDate& d, int year, int month, int day, int hour, int minute, int second) {
    EXPECT_EQ(d.year, year);
    EXPECT_EQ(d.month, month);
    EXPECT_EQ(d.day, day);
    EXPECT_EQ(d.hour, hour);
    EXPECT_EQ(d.minute, minute);
    EXPECT_EQ(d.second, second);
}

TEST(ClockTest, FixedClockAdvancesAndRoundsDown) {
    Clock clock;
    clock.SetFixed(1700000000.75);
    EXPECT_EQ(clock.UtcSeconds(), 1700000000);
    EXPECT_DOUBLE_EQ(clock.UtcSecondsPrecise(), 1700000000.75);
    // The fraction is kept between calls: .75 + .5 carries into the next whole second and leaves
    // .25.
    clock.Advance(0.5);
    EXPECT_EQ(clock.UtcSeconds(), 1700000001);
    EXPECT_DOUBLE_EQ(clock.UtcSecondsPrecise(), 1700000001.25);
}

TEST(ClockTest, SystemTimeCanBeShiftedAndRestored) {
    Clock clock;
    clock.SetFixed(5);
    clock.UseSystemTime();
    auto now = static_cast<int64_t>(std::time(nullptr));
    EXPECT_NEAR(static_cast<double>(clock.UtcSeconds()), static_cast<double>(now), 5);
    clock.Advance(86400);
    EXPECT_NEAR(static_cast<double>(clock.UtcSeconds()), static_cast<double>(now + 86400), 5);
    // Choosing system time again also drops the day added by Advance.
    clock.UseSystemTime();
    EXPECT_NEAR(static_cast<double>(clock.UtcSeconds()), static_cast<double>(now), 5);
}

// Offsets are seconds to add to UTC, so places east of Greenwich are positive.
struct OffsetCase {
    int64_t utc;
    int64_t offset;
    LocalDate expected;
};

TEST(ClockTest, LocalDateWithFixedOffset) {
    const OffsetCase cases[] = {
        {0, 0, {1970, 1, 1, 0, 0, 0}},
        // 2024-02-29 20:00 UTC: a day later in Tokyo, across the leap day into March.
        {1709236800, 9 * 3600, {2024, 3, 1, 5, 0, 0}},
        // 2024-01-01 03:00 UTC: still the old year in New York.
        {1704078000, -5 * 3600, {2023, 12, 31, 22, 0, 0}},
        {1704078000 + 59, 1800, {2024, 1, 1, 3, 30, 59}},
    };
    Clock clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utc);
        clock.SetLocalOffset(c.offset);
        const auto& e = c.expected;
        ExpectDate(clock.ToLocal(c.utc), e.year, e.month, e.day, e.hour, e.minute, e.second);
        EXPECT_EQ(clock.LocalOffsetAt(c.utc), c.offset);
    }
}

TEST(ClockTest, LocalNowFollowsTheFixedInstant) {
    Clock clock;
    clock.SetLocalOffset(3600);
    // The .9 is dropped, not rounded up, so the local time is 21:00:00. Three hours later it is
    // exactly midnight, already in March.
    clock.SetFixed(1709236800.9);  // 2024-02-29 20:00:00.9 UTC
    ExpectDate(clock.LocalNow(), 2024, 2, 29, 21, 0, 0);
    clock.Advance(3 * 3600);
    ExpectDate(clock.LocalNow(), 2024, 3, 1, 0, 0, 0);
}

// Holds in whatever zone the machine is set to. The offset is asked for each instant separately,
// since a zone's offset can change between winter and summer.
TEST(ClockTest, SystemZoneAgreesWithItsOffset) {
    Clock clock;
    const int64_t instants[] = {0, 1709236800, 1720000000};
    for (int64_t t : instants) {
        Clock shifted;
        shifted.SetLocalOffset(clock.LocalOffsetAt(t));
        auto a = clock.ToLocal(t), b = shifted.ToLocal(t);
        ExpectDate(a, b.year, b.month, b.day, b.hour, b.minute, b.second);
    }
}

}  // namespace
}  // namespace Engine
