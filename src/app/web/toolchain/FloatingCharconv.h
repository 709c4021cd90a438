#pragma once
// The floating-point std::to_chars and std::from_chars that the standard library of the web
// build's compiler (libc++ 14) lacks. The web build includes this in every file; with a
// library that has them, drop it.
#include "FloatingCharconvImpl.h"

namespace std {

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format) {
    return WebToolchain::ToChars(first, last, value, format);
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format format) {
    return WebToolchain::ToChars(first, last, value, format);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return WebToolchain::FromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
    return WebToolchain::FromChars(first, last, value);
}

}  // namespace std
