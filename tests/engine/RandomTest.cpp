#include "engine/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace Engine {
namespace {

struct IntCase {
    int32_t min, max;
    int32_t lowest, highest;  // of the values that may come out
    bool expectBothEnds;      // small ranges: every value shows up in the draws
};

TEST(RandomTest, IntRangeNeverYieldsItsUpperBound) {
    const IntCase cases[] = {
        {0, 1, 0, 0, true},
        {0, 2, 0, 1, true},
        {-3, 3, -3, 2, true},
        {5, 5, 5, 5, true},  // empty range gives min
        {7, 3, 7, 7, true},  // reversed range gives min
        {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX - 1, false},
    };
    Random random(42);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << ", " << c.max << ")");
        std::set<int32_t> seen;
        for (int i = 0; i < 2000; ++i) {
            int32_t v = random.Range(c.min, c.max);
            ASSERT_GE(v, c.lowest);
            ASSERT_LE(v, c.highest);
            seen.insert(v);
        }
        if (c.expectBothEnds) {
            EXPECT_TRUE(seen.contains(c.lowest));
            EXPECT_TRUE(seen.contains(c.highest));
        }
    }
}

struct FloatCase {
    float a, b;
    float lowest, highest;
};

TEST(RandomTest, FloatRangeStaysInsideTheClosedInterval) {
    const FloatCase cases[] = {
        {0.0f, 1.0f, 0.0f, 1.0f},
        {0.1f, 0.3f, 0.1f, 0.3f},  // ends not exact in binary: rounding must not step
                                   // past them
        {-1e6f, 1e-6f, -1e6f, 1e-6f},
        {2.5f, 2.5f, 2.5f, 2.5f},
        {1.0f, 0.0f, 0.0f, 1.0f},  // reversed ends
    };
    Random random(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.a << ", " << c.b << "]");
        for (int i = 0; i < 20000; ++i) {
            float v = random.Range(c.a, c.b);
            ASSERT_GE(v, c.lowest);
            ASSERT_LE(v, c.highest);
        }
    }
}

TEST(RandomTest, SameSeedSameSequence) {
    Random a(123), b(123), c(124);
    bool differs = false;
    for (int i = 0; i < 50; ++i) {
        int32_t x = a.Range(0, 1000);
        EXPECT_EQ(x, b.Range(0, 1000));
        differs |= x != c.Range(0, 1000);
    }
    EXPECT_TRUE(differs);
    a.Seed(9);
    b.Seed(9);
    EXPECT_EQ(a.Value(), b.Value());
}

}  // namespace
}  // namespace Engine
