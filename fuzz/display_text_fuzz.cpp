// Display conversion of arbitrary text for the right-to-left languages: it must never crash,
// keep the lines and, for Hebrew, only move characters.
#include <unicode/unistr.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/pico_localization.hpp"

namespace {

size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vantrel::pico::PicoLocalization;
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Conversion works on well-formed text; malformed UTF-8 turns into U+FFFD first.
  std::string text;
  icu::UnicodeString::fromUTF8(input).toUTF8String(text);

  const std::string hebrew = PicoLocalization::Visual("he", text);
  std::string sortedIn = text, sortedOut = hebrew;
  std::sort(sortedIn.begin(), sortedIn.end());
  std::sort(sortedOut.begin(), sortedOut.end());
  if (sortedIn != sortedOut) std::abort();

  const std::string arabic = PicoLocalization::Visual("ar", text);
  if (LineCount(arabic) != LineCount(text)) std::abort();
  return 0;
}
