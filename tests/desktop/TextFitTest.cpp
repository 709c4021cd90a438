// How texts are fitted to their rects, with a font whose characters are all half the pixel
// size wide and whose lines are 1.2 times it apart.
#include <gtest/gtest.h>

#include <cmath>

#include "app/desktop/TextFit.h"
#include "common/Utf8.h"

namespace DesktopTests {
namespace {

// Both results are whole pixels. The width counts code points rather than bytes and rounds down,
// so 37 characters at size 43 measure 795. Line spacing rounds to nearest, so size 16 gives 19.
// The expected sizes below depend on this arithmetic.
const Desktop::TextMeasure Even{
    [](const std::string& line, int size) { return static_cast<int>(Common::Utf8Length(line)) * size / 2; },
    [](int size) { return static_cast<int>(std::lround(size * 1.2)); }};

struct FitCase {
    const char* name;
    std::string text;
    float width, height;
    int size;
    int expectedSize;
    std::vector<std::string> expectedLines;
};

TEST(TextFitTest, OneLineRectsShrinkThenCutAndTallRectsWrapAtSpaces) {
    const std::string longName(200, 'n');
    // Each expected size is the largest that fits. Eight digits take 148 of 150 at 37 but 152 at
    // 38. The 37-character address takes 795 of 800 at 43 but 814 at 44. The ellipsis counts as
    // one character: 93 letters and it make 94, or 799 wide at 17. "Greengrocer" takes 99 of 100
    // at 18 but 104 at 19. "aa bb" fills 40 exactly at 16, where three lines need 57 of 60.
    const std::vector<FitCase> cases = {
        {"fits as it is", "Farm", 420, 50, 36, 36, {"Farm"}},
        {"a seven-digit counter stays on one line", "19880000", 150, 90, 40, 37, {"19880000"}},
        {"a long e-mail in the name line",
         "guestEEQAM6QCUW@guest.mealvillage.dev",
         800,
         80,
         48,
         43,
         {"guestEEQAM6QCUW@guest.mealvillage.dev"}},
        {"code points count, not bytes",
         "\xE9\xA3\x9F\xE9\xA3\x9F\xE9\xA3\x9F",
         90,
         50,
         40,
         40,
         {"\xE9\xA3\x9F\xE9\xA3\x9F\xE9\xA3\x9F"}},
        {"past the smallest size an ellipsis ends it",
         longName,
         800,
         80,
         48,
         17,
         {std::string(93, 'n') + Desktop::Ellipsis}},
        {"a tall rect wraps at spaces",
         "Spin the wheel with energy",
         200,
         200,
         20,
         20,
         {"Spin the wheel with", "energy"}},
        {"a word too wide for the line shrinks the text rather than being cut",
         "Greengrocer v",
         100,
         100,
         20,
         18,
         {"Greengrocer", "v"}},
        {"too many lines shrink the text", "aa bb cc dd ee ff", 40, 60, 20, 16, {"aa bb", "cc dd", "ee ff"}},
    };
    for (const FitCase& c : cases) {
        const Desktop::FittedText fitted = Desktop::FitText(c.text, c.width, c.height, c.size, Even);
        EXPECT_EQ(fitted.pixelSize, c.expectedSize) << c.name;
        EXPECT_EQ(fitted.lines, c.expectedLines) << c.name;
        // Holds whatever lines came back, so a wrong split also shows whether it overflows the
        // rect.
        for (const std::string& line : fitted.lines)
            EXPECT_LE(Even.width(line, fitted.pixelSize), c.width) << c.name << ": " << line;
    }
}

TEST(TextFitTest, LineBreaksAreKeptAndAWordWiderThanAnyLineIsCutAtTheSmallestSize) {
    const Desktop::FittedText kept = Desktop::FitText("one\ntwo", 400, 30, 20, Even);
    EXPECT_EQ(kept.lines, (std::vector<std::string>{"one", "two"}));
    // Ten letters would fit a width of 20 on one line only at size 4, so the word has to be split.
    const Desktop::FittedText cut = Desktop::FitText("abcdefghij", 20, 100, 20, Even);
    EXPECT_EQ(cut.pixelSize, Desktop::SmallestPixelSize(20));
    for (const std::string& line : cut.lines) EXPECT_LE(Even.width(line, cut.pixelSize), 20) << line;
    // Joined without separators, since a cut inside a word must add no hyphen, space or ellipsis.
    std::string joined;
    for (const std::string& line : cut.lines) joined += line;
    EXPECT_EQ(joined, "abcdefghij") << "nothing is lost where a word is cut";
}

}  // namespace
}  // namespace DesktopTests
