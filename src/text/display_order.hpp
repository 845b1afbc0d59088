#pragma once
// Conversion of logical (typed-order) text into what a strictly left-to-right text mesh must be
// given. Text is UTF-8 in and out; the work happens on UTF-16 with ICU. Main thread only: the
// bidi object and its scratch text are kept between calls.
//
// Lines end at LF, CR LF or a lone CR; each is converted on its own and the line ends are kept
// as written. A line that holds a right-to-left letter is put into visual order by the Unicode
// Bidirectional Algorithm as a right-to-left paragraph: brackets mirrored, combining marks kept
// after their letters, characters outside the basic plane whole, and a run of ASCII letters and
// digits joined by . / : % _ - (an address or file name) kept as one left-to-right run where the
// algorithm alone would split it. A line without a right-to-left letter is left as it is.
#include <string>
#include <string_view>

namespace vantrel::pico {

// Any character of the Hebrew block (U+0590..U+05FF).
bool ContainsHebrew(std::string_view text);

// Each line in visual order, as above.
std::string HebrewDisplayOrder(std::string_view logical);

// Arabic letters shaped into their joined presentation forms (diacritics kept, Western digits
// kept), then each line in visual order, as above.
std::string ArabicDisplayForm(std::string_view logical);

}  // namespace vantrel::pico
