/*
 * Chooses a pixel size and line breaks for a text using nothing but the caller's measuring
 * functions, so no font is touched here. FitText takes one of two paths: a single line whose size
 * is estimated and then corrected, or repeated wrapping at falling sizes until the block fits.
 * Both stop at the size SmallestPixelSize allows and cut the text there if it is still too wide.
 */
#include "app/desktop/TextFit.h"

#include <algorithm>
#include <cmath>

#include "common/Utf8.h"

namespace Desktop {
namespace {

constexpr int AbsoluteSmallest = 4;
constexpr float SmallestShare = 0.35f;

// Splits at line feeds and drops one carriage return before each. There is one more entry than
// there are line feeds, so "a\n" gives "a" and an empty string, and an empty text gives one empty
// entry.
std::vector<std::string> Paragraphs(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string paragraph = text.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        out.push_back(std::move(paragraph));
        if (end == text.size()) return out;
        start = end + 1;
    }
}

bool AnyWordWiderThan(const std::string& text, float width, int size, const TextMeasure& measure) {
    for (const std::string& paragraph : Paragraphs(text)) {
        size_t at = 0;
        while (at <= paragraph.size()) {
            size_t end = paragraph.find(' ', at);
            if (end == std::string::npos) end = paragraph.size();
            // Neighbouring spaces leave an empty word between them, which is skipped unmeasured.
            if (end > at && static_cast<float>(measure.width(paragraph.substr(at, end - at), size)) > width)
                return true;
            at = end + 1;
        }
    }
    return false;
}

// The longest start of `line` that fits `width` with an ellipsis after it.
std::string Ellipsised(const std::string& line, float width, int size, const TextMeasure& measure) {
    std::string kept;
    size_t at = 0;
    while (at < line.size()) {
        const size_t next = at + Common::Utf8CharBytes(line, at);
        std::string longer = line.substr(0, next);
        if (static_cast<float>(measure.width(longer + Ellipsis, size)) > width) break;
        kept = std::move(longer);
        at = next;
    }
    // Trailing blanks before the ellipsis read as a gap.
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    // If not even the first character fits, the ellipsis is returned alone.
    return kept + Ellipsis;
}

}  // namespace

int SmallestPixelSize(int pixelSize) {
    // Size 40 may shrink to 14; size 10 gives 3.5, which rounds to 4; size 8 gives 3 and is raised
    // to the floor of 4.
    return std::max(AbsoluteSmallest, static_cast<int>(std::lround(static_cast<float>(pixelSize) * SmallestShare)));
}

std::vector<std::string> WrapLines(const std::string& text, float width, int pixelSize, const TextMeasure& measure) {
    std::vector<std::string> out;
    auto fits = [&](const std::string& line) { return static_cast<float>(measure.width(line, pixelSize)) <= width; };
    for (const std::string& paragraph : Paragraphs(text)) {
        std::string line;
        size_t at = 0;
        while (at < paragraph.size()) {
            size_t wordEnd = paragraph.find(' ', at);
            if (wordEnd == std::string::npos) wordEnd = paragraph.size();
            const std::string word = paragraph.substr(at, wordEnd - at);
            std::string candidate = line.empty() ? word : line + " " + word;
            // An empty line takes its word unmeasured, since a fresh line would give it no more
            // room; the loop below cuts it if needed.
            if (line.empty() || fits(candidate)) {
                line = std::move(candidate);
            } else {
                out.push_back(line);
                line = word;
            }
            // A word wider than the line is cut character by character.
            while (!fits(line) && Common::Utf8Length(line) > 1) {
                size_t cut = 0, kept = 0;
                while (cut < line.size()) {
                    const size_t next = cut + Common::Utf8CharBytes(line, cut);
                    if (!fits(line.substr(0, next))) break;
                    kept = next;
                    cut = next;
                }
                // At least one character is taken even when none fits, otherwise the line would
                // never get shorter and the loop would not end.
                if (kept == 0) kept = Common::Utf8CharBytes(line, 0);
                out.push_back(line.substr(0, kept));
                line = line.substr(kept);
            }
            at = wordEnd + 1;
        }
        // This also runs for an empty paragraph, so blank lines keep their height in the block.
        out.push_back(line);
    }
    return out;
}

FittedText FitText(const std::string& text, float width, float height, int pixelSize, const TextMeasure& measure) {
    // The outer minimum keeps a size already below the floor as it is: 3 stays 3 instead of
    // growing to 4.
    const int smallest = std::min(pixelSize, SmallestPixelSize(pixelSize));
    width = std::max(width, 1.0f);
    // With a line height of 20, a rect 39 high stays on one line and one 40 high wraps. A text
    // with a line break wraps whatever the height.
    const bool oneLine =
        height < 2.0f * static_cast<float>(measure.lineHeight(pixelSize)) && text.find('\n') == std::string::npos;
    if (oneLine) {
        int size = pixelSize;
        // The width grows with the size nearly in proportion: one guess, then single steps.
        const int full = measure.width(text, size);
        // A text 150 wide at size 20 in a width of 100 starts at 13. The loops then step up while
        // the next size fits and down while the current one does not, which corrects a wrong guess
        // either way.
        if (static_cast<float>(full) > width && full > 0)
            size = std::max(smallest, std::min(size - 1, static_cast<int>(std::floor(size * width / full))));
        while (size < pixelSize && static_cast<float>(measure.width(text, size + 1)) <= width) ++size;
        while (size > smallest && static_cast<float>(measure.width(text, size)) > width) --size;
        if (static_cast<float>(measure.width(text, size)) <= width) return {size, {text}};
        return {size, {Ellipsised(text, width, size, measure)}};
    }
    for (int size = pixelSize;; --size) {
        std::vector<std::string> lines = WrapLines(text, width, size, measure);
        const float block = static_cast<float>(measure.lineHeight(size)) * static_cast<float>(lines.size());
        const bool fitsHeight = block <= height;
        // At the smallest size the lines are returned even if they are too tall, so the loop ends.
        if ((fitsHeight && !AnyWordWiderThan(text, width, size, measure)) || size <= smallest) return {size, lines};
    }
}

}  // namespace Desktop
