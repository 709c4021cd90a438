/*
 * Checks and repairs UTF-8 through the utf8 library, and counts, measures and trims characters by
 * telling continuation bytes from all others.
 */
#include "common/Utf8.h"

#include <algorithm>
#include <iterator>
#include <utf8.h>

namespace Common {
namespace {

// Continuation bytes have the bits 10xxxxxx, 0x80 to 0xBF.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

bool IsValidUtf8(std::string_view text) { return utf8::is_valid(text.begin(), text.end()); }

std::string ReplaceInvalidUtf8(std::string_view text) {
    if (IsValidUtf8(text)) return std::string(text);
    std::string fixed;
    // U+FFFD takes three bytes, so the text may grow.
    fixed.reserve(text.size() + 8);
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(fixed));
    return fixed;
}

size_t Utf8Length(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuation(c); }));
}

size_t Utf8CharBytes(std::string_view text, size_t at) {
    size_t end = at + 1;
    while (end < text.size() && IsContinuation(text[end])) ++end;
    return end - at;
}

void PopLastUtf8Char(std::string& text) {
    while (!text.empty()) {
        // For "é" (C3 A9), A9 goes first, then C3 ends the loop.
        const bool continuation = IsContinuation(text.back());
        text.pop_back();
        if (!continuation) break;
    }
}

}  // namespace Common
