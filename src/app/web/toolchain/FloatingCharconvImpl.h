#pragma once
// Floating-point text conversions with the results of std::to_chars and std::from_chars
// (the shortest digits that read back as the same value; a strict reading), on snprintf
// and strtod, for a standard library that lacks them (FloatingCharconv.h).
#include <cerrno>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace WebToolchain {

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

inline std::string Fixed(double value, const std::string& digits, int exponent) {
    std::string out = value < 0 ? "-" : "";
    const int point = exponent + 1;  // digits before the decimal point
    if (point <= 0) {
        out += "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    } else if (static_cast<size_t>(point) >= digits.size()) {
        // A whole number: of the texts as short as the shortest, the exact one.
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        return buffer;
    } else {
        out += digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
    }
    return out;
}

template <class Real>
inline std::to_chars_result ToChars(char* first, char* last, Real value, std::chars_format format) {
    std::string text;
    if (std::isnan(value)) {
        text = std::signbit(value) ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        text = value < 0 ? "-inf" : "inf";
    } else if (value == 0) {
        text = std::signbit(value) ? "-0" : "0";
        if (format == std::chars_format::scientific) text += "e+00";
    } else {
        const std::string scientific = ShortestScientific(value);
        if (format == std::chars_format::scientific) {
            text = scientific;
        } else {
            std::string digits;
            int exponent = 0;
            Split(scientific, digits, exponent);
            text = Fixed(static_cast<double>(value), digits, exponent);
        }
    }
    if (static_cast<size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

template <class Real>
inline std::from_chars_result FromChars(const char* first, const char* last, Real& value) {
    std::string text(first, last);
    const size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    // What strtod reads beyond what from_chars does: leading space, a plus sign; of a hex
    // number only its leading zero counts.
    if (text.size() == sign || text[sign] == '+' || std::isspace(static_cast<unsigned char>(text[0])))
        return {first, std::errc::invalid_argument};
    if (text.size() > sign + 1 && text[sign] == '0' && (text[sign + 1] == 'x' || text[sign + 1] == 'X'))
        text.resize(sign + 1);
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    const Real read = sizeof(Real) == sizeof(float) ? static_cast<Real>(std::strtof(start, &end))
                                                    : static_cast<Real>(std::strtod(start, &end));
    if (end == start) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - start);
    if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
    value = read;
    return {stop, std::errc()};
}

}  // namespace WebToolchain
