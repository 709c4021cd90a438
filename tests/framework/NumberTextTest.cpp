// Numbers as on-screen text.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "framework/NumberText.h"
#include "support/CaseName.h"

namespace FrameworkTests {
namespace {

using Lumenkit::NumberText;

struct NumberCase {
    double value;
    const char* text;
};
// gtest finds this by argument-dependent lookup when it prints a parameter, so a case appears as
// its expected text and not as raw bytes.
void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.text; }

class NumberTextTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTextTest, ShowsTheShortestTextThatReadsBack) { EXPECT_EQ(NumberText(GetParam().value), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Doubles, NumberTextTest,
                         ::testing::Values(NumberCase{250, "250"}, NumberCase{2.5, "2.5"}, NumberCase{-1, "-1"},
                                           NumberCase{37.5, "37.5"}, NumberCase{0, "0"}, NumberCase{0.1, "0.1"},
                                           NumberCase{1.0 / 3, "0.3333333333333333"},
                                           // whole coin counts never turn into exponents
                                           NumberCase{100000, "100000"}, NumberCase{2500000, "2500000"},
                                           NumberCase{1e14, "100000000000000"}, NumberCase{1e15, "1E+15"},
                                           NumberCase{0.0001, "0.0001"}, NumberCase{0.00001, "1E-05"},
                                           NumberCase{std::numeric_limits<double>::quiet_NaN(), "NaN"},
                                           NumberCase{-std::numeric_limits<double>::infinity(), "-Infinity"}),
                         TestSupport::PrintedName());

TEST(NumberTextOtherTypes, IntegersAndFloats) {
    EXPECT_EQ(NumberText(7), "7");
    // Too large for 32 bits, so narrowing to int on the way would show.
    EXPECT_EQ(NumberText(int64_t{-9000000000}), "-9000000000");
    EXPECT_EQ(NumberText(0.1f), "0.1");  // not the double 0.10000000149011612
    EXPECT_EQ(NumberText(599.98f), "599.98");
}

}  // namespace
}  // namespace FrameworkTests
