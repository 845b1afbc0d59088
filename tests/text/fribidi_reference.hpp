#pragma once
// FriBidi, an independent implementation of the Unicode Bidirectional Algorithm (and an Arabic
// shaper), as the reference for the display conversion. A line is displayed as a right-to-left
// paragraph when it holds a right-to-left letter and as a left-to-right one otherwise, where a
// left-to-right paragraph without right-to-left letters comes back unchanged.
#include <fribidi/fribidi.h>
#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::pico::testing {

inline std::u32string ToUtf32(const std::string& utf8) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  std::u32string out(static_cast<size_t>(text.countChar32()), U'\0');
  UErrorCode status = U_ZERO_ERROR;
  text.toUTF32(reinterpret_cast<UChar32*>(out.data()), static_cast<int32_t>(out.size()), status);
  return out;
}

inline std::string ToUtf8(const std::u32string& text) {
  std::string out;
  icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data()), static_cast<int32_t>(text.size()))
      .toUTF8String(out);
  return out;
}

// Code points in hexadecimal: a readable failure message for right-to-left text.
inline std::string Hex(const std::u32string& text) {
  std::ostringstream out;
  out << std::hex << std::uppercase;
  for (char32_t c : text) out << ' ' << static_cast<uint32_t>(c);
  return out.str();
}

// Lines split at LF, CR LF and CR.
inline std::vector<std::u32string> Lines(const std::u32string& text) {
  std::vector<std::u32string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') continue;
    if (text[i] == U'\n' || text[i] == U'\r')
      lines.emplace_back();
    else
      lines.back().push_back(text[i]);
  }
  return lines;
}

struct FribidiLine {
  std::u32string text;
  // Per visual position: the logical index it came from, and the joining of every logical one.
  std::vector<FriBidiStrIndex> logicalIndex;
  std::vector<FriBidiArabicProp> joining;
};

// Embedding, override and isolate controls and the directional marks: they have done their
// work once the line is in order, and a text mesh would draw them as boxes.
inline bool IsBidiControl(char32_t c) {
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// One line (no line ends in it) as FriBidi displays it: brackets mirrored, Arabic shaped when
// `arabic` (with lam-alef ligatures, whose padding U+FEFF is dropped), marks after their
// letters when `marksAfterLetter`.
inline FribidiLine FribidiDisplay(const std::u32string& logical, bool arabic, bool marksAfterLetter) {
  const auto length = static_cast<FriBidiStrIndex>(logical.size());
  std::vector<FriBidiChar> chars(logical.begin(), logical.end());
  std::vector<FriBidiCharType> types(logical.size());
  std::vector<FriBidiBracketType> brackets(logical.size());
  std::vector<FriBidiLevel> levels(logical.size());
  FribidiLine line;
  line.joining.resize(logical.size());
  fribidi_get_bidi_types(chars.data(), length, types.data());
  fribidi_get_bracket_types(chars.data(), length, types.data(), brackets.data());
  bool rightToLeft = false;
  for (FriBidiCharType type : types) rightToLeft = rightToLeft || FRIBIDI_IS_RTL_LETTER(type);
  FriBidiParType direction = rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  EXPECT_NE(fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, levels.data()), 0);
  FriBidiFlags shaping = FRIBIDI_FLAG_SHAPE_MIRRORING;
  if (arabic) {
    fribidi_get_joining_types(chars.data(), length, line.joining.data());
    fribidi_join_arabic(types.data(), length, levels.data(), line.joining.data());
    shaping |= FRIBIDI_FLAGS_ARABIC;
  }
  fribidi_shape(shaping, levels.data(), length, line.joining.data(), chars.data());
  std::vector<FriBidiStrIndex> logicalIndex(logical.size());
  std::iota(logicalIndex.begin(), logicalIndex.end(), 0);
  EXPECT_NE(fribidi_reorder_line(marksAfterLetter ? FRIBIDI_FLAG_REORDER_NSM : 0, types.data(), length, 0, direction,
                                 levels.data(), chars.data(), logicalIndex.data()),
            0);
  for (size_t v = 0; v < chars.size(); ++v) {
    const auto c = static_cast<char32_t>(chars[v]);
    if (c == 0xFEFF || IsBidiControl(c)) continue;
    line.text.push_back(c);
    line.logicalIndex.push_back(logicalIndex[v]);
  }
  return line;
}

}  // namespace vantrel::pico::testing
