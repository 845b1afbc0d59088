#pragma once
// The stored form of a panel offset: "1|x|y|z", format version 1, each number the shortest of
// 7 or 9 significant digits that reads back to the same float, culture-independent.
#include <string>
#include <string_view>

#include "vorn/core/math.hpp"

namespace vantrel::pico {

// General notation with 7 significant digits when that reads back exactly, else 9; "." as the
// decimal point, no trailing zeros, an exponent ("1E-05") for very small magnitudes.
std::string RoundTripText(float value);
std::string FormatLayoutText(const vorn::Vector3& offset);
// An offset worth storing: finite, and at most 30 m from the default place.
bool LayoutValid(const vorn::Vector3& offset);
// Exactly four "|"-separated pieces, the first exactly "1", then three numbers that may carry
// white space around them, a sign, a decimal point and an exponent, together a valid offset.
// `offset` is zero on failure.
bool ParseLayoutText(std::string_view text, vorn::Vector3& offset);

}  // namespace vantrel::pico
