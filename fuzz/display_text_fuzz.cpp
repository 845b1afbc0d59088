// Display conversion of arbitrary text for the right-to-left languages: it must never crash,
// keep the line ends and, for Hebrew, only move characters (mirroring brackets and dropping
// bidi controls on the way).
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "text/pico_localization.hpp"

namespace {

size_t LineEnds(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n') + std::count(text.begin(), text.end(), '\r'));
}

bool IsBidiControl(UChar32 c) {
  return (c >= 0x200C && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The code points, each bracket as the smaller of itself and its mirror, without bidi
// controls, sorted.
std::vector<UChar32> Characters(const std::string& utf8) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  std::vector<UChar32> out;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    const UChar32 c = text.char32At(i);
    if (!IsBidiControl(c)) out.push_back(std::min(c, u_charMirror(c)));
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vantrel::pico::PicoLocalization;
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Conversion works on well-formed text; malformed UTF-8 turns into U+FFFD first.
  std::string text;
  icu::UnicodeString::fromUTF8(input).toUTF8String(text);

  const std::string hebrew = PicoLocalization::Visual("he", text);
  if (Characters(hebrew) != Characters(text) || LineEnds(hebrew) != LineEnds(text)) std::abort();

  const std::string arabic = PicoLocalization::Visual("ar", text);
  if (LineEnds(arabic) != LineEnds(text)) std::abort();
  return 0;
}
