#pragma once
// Lays a text out in its rect so that it always reads: a rect with room for one line keeps
// the text on one line, shrunk to the rect's width and, past the smallest size, cut with an
// ellipsis (a long name, a seven-digit counter); a taller rect wraps at spaces and shrinks
// the text until the lines fit its height and no word has to be cut. Only past the smallest
// size are words cut, character by character.
#include <functional>
#include <string>
#include <vector>

namespace Desktop {

struct TextMeasure {
    std::function<int(const std::string& line, int pixelSize)> width;
    std::function<int(int pixelSize)> lineHeight;
};

struct FittedText {
    int pixelSize = 0;
    std::vector<std::string> lines;
};

inline constexpr const char* Ellipsis = "\xE2\x80\xA6";

// The smallest size a text of `pixelSize` is shrunk to.
int SmallestPixelSize(int pixelSize);

FittedText FitText(const std::string& text, float width, float height, int pixelSize, const TextMeasure& measure);

// Lines of `text` wrapped at spaces to `width` pixels (and at line breaks); a word wider than a
// line is cut character by character.
std::vector<std::string> WrapLines(const std::string& text, float width, int pixelSize, const TextMeasure& measure);

}  // namespace Desktop
