#pragma once
// The floating-point std::to_chars and std::from_chars that the standard library of the web
// build's compiler (libc++ 14) lacks, with the same results: the shortest digits that read
// back as the same value, and a strict reading (no leading space, plus sign or hex prefix).
// The web build includes this in every file; with a library that has them, drop it.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace std {
namespace mv_floating_charconv {

// "d.ddde±XX" with the fewest digits that read back as `value` (finite, not zero).
template <class Real>
inline std::string ShortestScientific(Real value) {
    char buffer[64];
    const int most = sizeof(Real) == sizeof(float) ? 9 : 17;
    for (int precision = 0; precision < most; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*e", precision, static_cast<double>(value));
        const Real back = sizeof(Real) == sizeof(float) ? static_cast<Real>(std::strtof(buffer, nullptr))
                                                        : static_cast<Real>(std::strtod(buffer, nullptr));
        if (back == value) return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%.*e", most - 1, static_cast<double>(value));
    return buffer;
}

// The digits and the exponent of a "d.ddde±XX" text: value = 0.d1d2d3... × 10^(exponent + 1).
inline void Split(const std::string& scientific, std::string& digits, int& exponent) {
    const size_t e = scientific.find('e');
    for (size_t i = 0; i < e; ++i)
        if (scientific[i] >= '0' && scientific[i] <= '9') digits += scientific[i];
    exponent = std::atoi(scientific.c_str() + e + 1);
}

inline std::string Fixed(bool negative, const std::string& digits, int exponent) {
    std::string out = negative ? "-" : "";
    const int point = exponent + 1;  // digits before the decimal point
    if (point <= 0) {
        out += "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    } else if (static_cast<size_t>(point) >= digits.size()) {
        out += digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
    }
    return out;
}

template <class Real>
inline to_chars_result ToChars(char* first, char* last, Real value, chars_format format) {
    std::string text;
    if (std::isnan(value)) {
        text = std::signbit(value) ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        text = value < 0 ? "-inf" : "inf";
    } else if (value == 0) {
        text = std::signbit(value) ? "-0" : "0";
        if (format == chars_format::scientific) text += "e+00";
    } else {
        const std::string scientific = ShortestScientific(value);
        if (format == chars_format::scientific) {
            text = scientific;
        } else {
            std::string digits;
            int exponent = 0;
            Split(scientific, digits, exponent);
            text = Fixed(value < 0, digits, exponent);
        }
    }
    if (static_cast<size_t>(last - first) < text.size()) return {last, errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), errc()};
}

template <class Real>
inline from_chars_result FromChars(const char* first, const char* last, Real& value) {
    const std::string text(first, last);
    const char* start = text.c_str();
    const char* digits = start + (*start == '-' ? 1 : 0);
    // What strtod reads beyond what from_chars does.
    const bool refused = text.empty() || *digits == '+' || std::isspace(static_cast<unsigned char>(*start)) ||
                         (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'));
    if (refused) return {first, errc::invalid_argument};
    char* end = nullptr;
    errno = 0;
    const Real read = sizeof(Real) == sizeof(float) ? static_cast<Real>(std::strtof(start, &end))
                                                    : static_cast<Real>(std::strtod(start, &end));
    if (end == start) return {first, errc::invalid_argument};
    const char* stop = first + (end - start);
    if (errno == ERANGE) return {stop, errc::result_out_of_range};
    value = read;
    return {stop, errc()};
}

}  // namespace mv_floating_charconv

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format) {
    return mv_floating_charconv::ToChars(first, last, value, format);
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format format) {
    return mv_floating_charconv::ToChars(first, last, value, format);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return mv_floating_charconv::FromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
    return mv_floating_charconv::FromChars(first, last, value);
}

}  // namespace std
