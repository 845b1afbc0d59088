#pragma once
// Conversion of logical (typed-order) text into what a strictly left-to-right text mesh must be
// given. Text is UTF-8 in and out; the work happens on UTF-16 with ICU. Main thread only: the
// compiled pattern and the bidi object are kept between calls.
#include <string>
#include <string_view>

namespace vantrel::pico {

// Any character of the Hebrew block (U+0590..U+05FF).
bool ContainsHebrew(std::string_view text);

// Each line (split at line feeds) written token by token in reverse. A token is a run of ASCII
// letters and digits with . / : % _ - (numbers, times, addresses stay readable), or one character
// with the combining marks after it, or a run of marks with no character before it. A character
// outside the basic plane is one character, never two halves.
std::string HebrewDisplayOrder(std::string_view logical);

// Arabic letters shaped into their joined presentation forms (diacritics kept, Western digits
// kept), then each line put into visual order with mirrored brackets.
std::string ArabicDisplayForm(std::string_view logical);

}  // namespace vantrel::pico
