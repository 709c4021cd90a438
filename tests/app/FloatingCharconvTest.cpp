// The web build's floating-point conversions give what the host's standard library gives.
#include "app/web/toolchain/FloatingCharconvImpl.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// One helper serves both sides, so a pair of conversions compares as plain text. A failure becomes
// "(error)", which makes a refusal comparable too: the largest double in fixed form has 309
// digits, does not fit into 128 characters and has to be refused by both.
template <class Real>
std::string Written(Real value, std::chars_format format, bool ours) {
    char buffer[128];
    const std::to_chars_result result = ours ? WebToolchain::ToChars(buffer, buffer + sizeof buffer, value, format)
                                             : std::to_chars(buffer, buffer + sizeof buffer, value, format);
    // to_chars writes no terminating zero, so the text is cut at result.ptr.
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : "(error)";
}

TEST(FloatingCharconvTest, WritesTheShortestDigitsAsTheStandardLibraryDoes) {
    const double doubles[] = {0.1,
                              1.5,
                              -2.25,
                              100,
                              123456.789,
                              1e20,
                              1e-7,
                              2.5e-5,
                              1e15,
                              1e16,
                              0.3,
                              1.0 / 3,
                              -0.0,
                              0,
                              5e-324,
                              std::numeric_limits<double>::max(),
                              9007199254740993.0};
    for (double value : doubles)
        for (auto format : {std::chars_format::scientific, std::chars_format::fixed})
            EXPECT_EQ(Written(value, format, true), Written(value, format, false)) << value;
    // Passed as float, so the digits are the shortest ones for a float: 0.1f gives 0.1, where the
    // same value as a double needs 0.10000000149011612.
    const float floats[] = {0.1f, 1.5f, 3.4028235e38f, 1e-7f, 16777217.0f, 0.3f, 7.0f / 3};
    for (float value : floats)
        for (auto format : {std::chars_format::scientific, std::chars_format::fixed})
            EXPECT_EQ(Written(value, format, true), Written(value, format, false)) << value;
}

TEST(FloatingCharconvTest, ReadsStrictlyAsTheStandardLibraryDoes) {
    // A leading space or plus sign is refused, while "42abc" reads 42 and stops at offset 2, "1e"
    // stops before the e and "0x10" stops after its first 0.
    const char* texts[] = {"1.5", "-2.5e-3", "1e", "42abc", " 1", "+1", "0x10", "abc", "", ".", "1e400", "inf", "-0"};
    for (const std::string text : texts) {
        double ours = -7, theirs = -7;
        const auto a = WebToolchain::FromChars(text.data(), text.data() + text.size(), ours);
        const auto b = std::from_chars(text.data(), text.data() + text.size(), theirs);
        EXPECT_EQ(a.ec, b.ec) << '"' << text << '"';
        EXPECT_EQ(a.ptr - text.data(), b.ptr - text.data()) << '"' << text << '"';
        if (b.ec == std::errc()) { EXPECT_EQ(ours, theirs) << '"' << text << '"'; }
    }
}

}  // namespace
