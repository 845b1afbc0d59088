// The Arabic display form is checked against FriBidi, an independent shaper and bidi
// implementation, run the same way: each line shaped into presentation forms, then put into
// visual order with mirrored brackets, as a right-to-left paragraph when it holds an Arabic
// letter and left as it is otherwise.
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
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fribidi_reference.hpp"
#include "shipped_catalog.hpp"
#include "text/pico_localization.hpp"

namespace vantrel::pico {
namespace {

using testing::FribidiDisplay;
using testing::Hex;
using testing::Lines;
using testing::ToUtf32;

struct VisualLine {
  std::u32string text;
  // Per position: the character is a mark whose letter joins the letter after it.
  std::vector<bool> markOnJoiningLetter;
};

VisualLine Fribidi(const std::u32string& logical) {
  const testing::FribidiLine shown = FribidiDisplay(logical, true, false);
  VisualLine line{shown.text, {}};
  for (FriBidiStrIndex index : shown.logicalIndex) {
    FriBidiStrIndex base = index;
    const bool mark = FRIBIDI_IS_JOINING_TYPE_T(shown.joining[base]);
    while (base > 0 && FRIBIDI_IS_JOINING_TYPE_T(shown.joining[base])) --base;
    line.markOnJoiningLetter.push_back(mark && FRIBIDI_JOINS_LEFT(shown.joining[base]));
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

TEST(ArabicDisplay, CatalogueCaptionsMatchFribidi) {
  const auto entries = testing::ReadShippedCatalog().catalog.entries;
  ASSERT_FALSE(entries.empty());
  for (const auto& entry : entries) ExpectSameAsFribidi(entry.ar);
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
                      // a line with an Arabic letter is right to left, whatever comes first
                      "LF/HF: بانتظار البيانات", "HR 72 نبض", "نبض HR 72", "الأكسجين 97% / 100 (3)",
                      // lines keep their order; one without Arabic letters stays as it is
                      "شهيق\nزفير", "Heart rate (bpm)\nمعدل 60\n\n", "شهيق 4\r\nزفير 6\rHR 72",
                      // nothing Arabic at all
                      "Heart rate: 72", "--"));

TEST(ArabicDisplay, KeepsDiacriticsAndWesternDigits) {
  const std::u32string shown = ToUtf32(PicoLocalization::Visual("ar", "بَ 123"));
  EXPECT_EQ(Hex(shown), Hex(U"123 \uFE76\uFE8F"));
}

// The Arabic word is read first, at the right, wherever it stands in the logical text.
TEST(ArabicDisplay, ALineWithArabicLettersIsRightToLeft) {
  const std::string word = PicoLocalization::Visual("ar", "نبض");
  EXPECT_EQ(PicoLocalization::Visual("ar", "HR 72 نبض"), word + " HR 72");
  EXPECT_EQ(PicoLocalization::Visual("ar", "نبض HR 72"), "HR 72 " + word);
  EXPECT_EQ(PicoLocalization::Visual("ar", "HR 72 (3)"), "HR 72 (3)");
}

// ICU's shaper returns nothing at all for such a text when a lam-alef shrinks it.
TEST(ArabicDisplay, ANulCharacterCostsNoText) {
  const std::string nul(1, '\0');
  const std::string word = PicoLocalization::Visual("ar", "لأ");
  EXPECT_EQ(PicoLocalization::Visual("ar", "لأ\n" + nul), word + "\n" + nul);
  EXPECT_EQ(PicoLocalization::Visual("ar", "لا" + nul + "لا"), PicoLocalization::Visual("ar", "لا") + nul + PicoLocalization::Visual("ar", "لا"));
}

TEST(ArabicDisplay, EmptyStaysEmpty) { EXPECT_EQ(PicoLocalization::Visual("ar", ""), ""); }

}  // namespace
}  // namespace vantrel::pico
