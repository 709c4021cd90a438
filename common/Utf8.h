#pragma once
// UTF-8 text as the game and the backend handle it: checked where it comes in, counted and
// edited by code point where a player sees it.
#include <cstddef>
#include <string>
#include <string_view>

namespace Common {

bool IsValidUtf8(std::string_view text);

// Invalid sequences become U+FFFD, so that a broken name can still be stored and shown.
std::string ReplaceInvalidUtf8(std::string_view text);

// Code points, counting each lead byte (continuation bytes never start one).
size_t Utf8Length(std::string_view text);

// Bytes of the character that starts at `at` (at least 1 while `at` is inside the text).
size_t Utf8CharBytes(std::string_view text, size_t at);

// Removes the last character, however many bytes it has.
void PopLastUtf8Char(std::string& text);

}  // namespace Common
