/*
 * Writes a floating value with the fewest digits that read back the same, first in exponent form,
 * then again in plain form if the exponent is moderate.
 */
#include "framework/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace Lumenkit {
namespace {

template <class Real>
std::string Shortest(Real value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    // The exponent of the shortest digits decides the form, as the general number format does.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (error != std::errc()) return "NaN";
    std::string scientific(buffer, end);
    auto e = scientific.find('e');
    int exponent = e == std::string::npos ? 0 : std::atoi(scientific.c_str() + e + 1);
    // 1e14 has exponent 14 and prints as 100000000000000, while 1e15 becomes 1E+15. At the small
    // end 0.0001 stays plain and 0.00001 becomes 1E-05.
    if (value == 0 || (exponent > -5 && exponent < 15)) {
        auto [fixedEnd, fixedError] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        if (fixedError == std::errc()) return std::string(buffer, fixedEnd);
    }
    if (e != std::string::npos) scientific[e] = 'E';
    return scientific;
}

}  // namespace

std::string NumberText(double value) { return Shortest(value); }
// Kept apart from the double overload so that 0.1f gives 0.1; widened first, it would give
// 0.10000000149011612.
std::string NumberText(float value) { return Shortest(value); }

}  // namespace Lumenkit
