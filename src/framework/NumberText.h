#pragma once
// Numbers as on-screen text: whole values without a decimal point (250), others as the
// shortest text that reads back to the same value (2.5, 0.1). Very large or small magnitudes
// switch to exponent form ("1E+15", "1E-05"); not-a-number and infinities read "NaN",
// "Infinity" and "-Infinity".
#include <concepts>
#include <string>

namespace Lumenkit {

std::string NumberText(double value);
std::string NumberText(float value);

template <std::integral T>
requires(!std::same_as<T, bool>) std::string NumberText(T value) { return std::to_string(value); }

}  // namespace Lumenkit
