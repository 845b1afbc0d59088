// The Arabic display form is checked against FriBidi, an independent shaper and bidi
// implementation, run the same way: each line shaped into presentation forms, then put into
// visual order with mirrored brackets, paragraph direction from the first strong letter and
// right to left when there is none.
//
// Two differences are by design and normalised before comparing:
// - A lam-alef ligature is one character here; FriBidi keeps the string length and pads the
//   ligature with U+FEFF, which is dropped.
// - A diacritic (U+064B..U+0652) comes back here as its spacing presentation form
//   (U+FE70..U+FE7F), because a strictly left-to-right text mesh cannot place a combining mark
//   over a letter; FriBidi keeps the combining mark. Both put it right before its letter in
//   visual order (FriBidi without mark reordering). The form is mapped back to its mark, and the
//   choice between the isolated form and the tatweel (medial) form is checked separately: the
//   tatweel form is right exactly when the mark's letter joins the letter after it.
#include <fribidi/fribidi.h>
#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "text/catalog.hpp"
#include "text/pico_localization.hpp"

namespace vantrel::pico {
namespace {

std::u32string ToUtf32(const std::string& utf8) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  std::u32string out(static_cast<size_t>(text.countChar32()), U'\0');
  UErrorCode status = U_ZERO_ERROR;
  text.toUTF32(reinterpret_cast<UChar32*>(out.data()), static_cast<int32_t>(out.size()), status);
  return out;
}

std::string Hex(const std::u32string& text) {
  std::ostringstream out;
  out << std::hex << std::uppercase;
  for (char32_t c : text) out << ' ' << static_cast<uint32_t>(c);
  return out.str();
}

std::vector<std::u32string> Lines(const std::u32string& text) {
  std::vector<std::u32string> lines(1);
  for (char32_t c : text) {
    if (c == U'\n')
      lines.emplace_back();
    else
      lines.back().push_back(c);
  }
  return lines;
}

struct VisualLine {
  std::u32string text;
  // Per position: the character is a mark whose letter joins the letter after it.
  std::vector<bool> markOnJoiningLetter;
};

VisualLine Fribidi(const std::u32string& logical) {
  const auto length = static_cast<FriBidiStrIndex>(logical.size());
  std::vector<FriBidiChar> chars(logical.begin(), logical.end());
  std::vector<FriBidiCharType> types(logical.size());
  std::vector<FriBidiBracketType> brackets(logical.size());
  std::vector<FriBidiLevel> levels(logical.size());
  std::vector<FriBidiArabicProp> joining(logical.size());
  fribidi_get_bidi_types(chars.data(), length, types.data());
  fribidi_get_bracket_types(chars.data(), length, types.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_WRTL;
  EXPECT_NE(fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, levels.data()), 0);
  fribidi_get_joining_types(chars.data(), length, joining.data());
  fribidi_join_arabic(types.data(), length, levels.data(), joining.data());
  fribidi_shape(FRIBIDI_FLAG_SHAPE_MIRRORING | FRIBIDI_FLAGS_ARABIC, levels.data(), length, joining.data(),
                chars.data());
  std::vector<FriBidiStrIndex> logicalIndex(logical.size());
  std::iota(logicalIndex.begin(), logicalIndex.end(), 0);
  EXPECT_NE(fribidi_reorder_line(0, types.data(), length, 0, direction, levels.data(), chars.data(),
                                 logicalIndex.data()),
            0);

  VisualLine line;
  for (size_t v = 0; v < chars.size(); ++v) {
    if (chars[v] == 0xFEFF) continue;  // the pad after a lam-alef ligature
    line.text.push_back(static_cast<char32_t>(chars[v]));
    FriBidiStrIndex base = logicalIndex[v];
    const bool mark = FRIBIDI_IS_JOINING_TYPE_T(joining[base]);
    while (base > 0 && FRIBIDI_IS_JOINING_TYPE_T(joining[base])) --base;
    line.markOnJoiningLetter.push_back(mark && FRIBIDI_JOINS_LEFT(joining[base]));
  }
  return line;
}

// Spacing forms U+FE70..U+FE7F: the mark they stand for, and whether it is the tatweel form.
struct SpacingForm {
  char32_t mark;
  bool tatweel;
};
bool SpacingFormOf(char32_t c, SpacingForm& form) {
  static constexpr char32_t kMarks[16] = {0x64B, 0x64B, 0x64C, 0, 0x64D, 0, 0x64E, 0x64E,
                                          0x64F, 0x64F, 0x650, 0x650, 0x651, 0x651, 0x652, 0x652};
  if (c < 0xFE70 || c > 0xFE7F || kMarks[c - 0xFE70] == 0) return false;
  form = {kMarks[c - 0xFE70], (c - 0xFE70) % 2 == 1};
  return true;
}

void ExpectSameAsFribidi(const std::string& logical) {
  const std::u32string ours = ToUtf32(PicoLocalization::Visual("ar", logical));
  const std::vector<std::u32string> oursLines = Lines(ours);
  const std::vector<std::u32string> logicalLines = Lines(ToUtf32(logical));
  ASSERT_EQ(oursLines.size(), logicalLines.size()) << logical;
  for (size_t i = 0; i < logicalLines.size(); ++i) {
    const VisualLine theirs = Fribidi(logicalLines[i]);
    std::u32string normalised;
    for (char32_t c : oursLines[i]) {
      SpacingForm form{};
      const bool spacing = SpacingFormOf(c, form);
      normalised.push_back(spacing ? form.mark : c);
      if (spacing && form.mark != 0x64C && form.mark != 0x64D) {  // those two have no tatweel form
        const size_t at = normalised.size() - 1;
        ASSERT_LT(at, theirs.markOnJoiningLetter.size());
        EXPECT_EQ(form.tatweel, theirs.markOnJoiningLetter[at]) << logical << ": mark at " << at;
      }
    }
    EXPECT_EQ(Hex(normalised), Hex(theirs.text)) << logical << " (line " << i << ")";
  }
}

std::vector<std::string> CatalogArabic() {
  std::ifstream in(VANTREL_ASSETS_DIR "/PicoUiCatalog.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::string> arabic;
  for (const auto& entry : ReadCatalog(text.str()).catalog.entries) arabic.push_back(entry.ar);
  return arabic;
}

TEST(ArabicDisplay, CatalogueCaptionsMatchFribidi) {
  const auto captions = CatalogArabic();
  ASSERT_FALSE(captions.empty());
  for (const std::string& caption : captions) ExpectSameAsFribidi(caption);
}

class ArabicAgainstFribidi : public ::testing::TestWithParam<const char*> {};

TEST_P(ArabicAgainstFribidi, SameFormsAndOrder) { ExpectSameAsFribidi(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Captions, ArabicAgainstFribidi,
    ::testing::Values("مرحبا بكم",
                      // diacritics on joining and non-joining letters, shadda with a vowel
                      "مَرْحَبًا بِكُمْ", "شدَّة", "كِتَابٌ جَدِيدٌ",
                      // digits stay Western and left to right inside the line
                      "معدل ضربات القلب: 72", "الوقت المتبقي 12:30", "الأكسجين 97.5%",
                      // Latin words keep their order
                      "نسبة LF/HF هي 2.5", "افتح ws://127.0.0.1:8080/ws الآن",
                      // lam-alef ligatures
                      "لا إله", "السلام عليكم", "الأولى",
                      // brackets are mirrored
                      "(تنفس) [عميق]", "خروج (3)",
                      // a line starting with a Latin word is a left-to-right line
                      "LF/HF: بانتظار البيانات",
                      // lines keep their order, each gets its own direction
                      "شهيق\nزفير", "Heart rate\nمعدل 60\n\n",
                      // nothing Arabic at all
                      "Heart rate: 72", "--"));

TEST(ArabicDisplay, KeepsDiacriticsAndWesternDigits) {
  const std::u32string shown = ToUtf32(PicoLocalization::Visual("ar", "بَ 123"));
  EXPECT_EQ(Hex(shown), Hex(U"123 \uFE76\uFE8F"));
}

TEST(ArabicDisplay, EmptyStaysEmpty) { EXPECT_EQ(PicoLocalization::Visual("ar", ""), ""); }

}  // namespace
}  // namespace vantrel::pico
