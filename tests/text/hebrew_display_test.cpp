// Hebrew display order, left to right as the text mesh draws it. Every case is also run through
// FriBidi (fribidi_reference.hpp); where a case names an address that the algorithm alone would
// split, FriBidi is given that address inside a left-to-right embedding, which is what keeping
// it one readable run means.
#include <gtest/gtest.h>

#include <string>

#include "fribidi_reference.hpp"
#include "shipped_catalog.hpp"
#include "text/pico_localization.hpp"

namespace vantrel::pico {
namespace {

using testing::FribidiDisplay;
using testing::Hex;
using testing::ToUtf32;

struct HebrewCase {
  const char* name;
  const char* logical;
  const char* display;
  const char* address = nullptr;  // kept as one left-to-right run against the algorithm
};

// FriBidi's display of `logical`, line by line, with the line ends of `logical`.
std::u32string FribidiHebrew(const std::string& logical, const char* address) {
  std::u32string text = ToUtf32(logical);
  if (address) {
    const std::u32string run = ToUtf32(address);
    const size_t at = text.find(run);
    EXPECT_NE(at, std::u32string::npos) << address;
    text.insert(at + run.size(), 1, U'\u202C');
    text.insert(at, 1, U'\u202A');
  }
  // Line ends are copied; between the CR and LF of a CR LF lies an empty line.
  std::u32string out, line;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != U'\r' && text[i] != U'\n') {
      line.push_back(text[i]);
      continue;
    }
    if (!line.empty()) out += FribidiDisplay(line, false, true).text;
    line.clear();
    if (i < text.size()) out.push_back(text[i]);
  }
  return out;
}

void PrintTo(const HebrewCase& c, std::ostream* out) { *out << c.name; }

class HebrewDisplayTest : public ::testing::TestWithParam<HebrewCase> {};

TEST_P(HebrewDisplayTest, ShowsEachLineInReadingOrderAsFribidiDoes) {
  const HebrewCase& c = GetParam();
  const std::string shown = PicoLocalization::Visual("he", c.logical);
  EXPECT_EQ(Hex(ToUtf32(shown)), Hex(ToUtf32(c.display))) << shown;
  EXPECT_EQ(Hex(FribidiHebrew(c.logical, c.address)), Hex(ToUtf32(c.display))) << "FriBidi";
}

// Letters: \u05D0 alef, \u05D1 bet, \u05D2 gimel, \u05D3 dalet; points: \u05B8 qamats, \u05C1 shin dot.
INSTANTIATE_TEST_SUITE_P(
    Mixed, HebrewDisplayTest,
    ::testing::Values(
        // Numbers keep their value: grouped, decimal, with a currency sign, a time, a percentage.
        HebrewCase{"GroupedNumber", "סכום 1,234 שקל", "לקש 1,234 םוכס"},
        HebrewCase{"DecimalNumber", "משקל 72.5 ק״ג", "ג״ק 72.5 לקשמ"},
        HebrewCase{"Currency", "סה״כ ₪1,234.50 לתשלום", "םולשתל ₪1,234.50 כ״הס"},
        HebrewCase{"TimeAndPercentage", "השעה 12:30 ו-85%", "85%-ו 12:30 העשה"},
        HebrewCase{"DateRange", "בין 2024-05-01 ל-3-4", "3-4-ל 2024-05-01 ןיב"},
        HebrewCase{"NumberThenUnit", "דופק 72 bpm", "bpm 72 קפוד"},
        // Latin phrases keep their word order; the sentence's own punctuation goes to its side.
        HebrewCase{"LatinPhrase", "מצב Eye Tracking פעיל", "ליעפ Eye Tracking בצמ"},
        HebrewCase{"LatinPhraseWithPunctuation", "הפעל Eye Tracking, Pro Mode.", ".Eye Tracking, Pro Mode לעפה"},
        HebrewCase{"LatinSentenceInside", "שלום, Hello World! מה נשמע?", "?עמשנ המ !Hello World ,םולש"},
        // Brackets are mirrored, also nested and around Latin.
        HebrewCase{"BracketedNumber", "יציאה (3)", "(3) האיצי"},
        HebrewCase{"BracketsOpeningTheLine", "(3) יציאה", "האיצי (3)"},
        HebrewCase{"NestedBrackets", "לחץ (גבוה [מאוד])", "([דואמ] הובג) ץחל"},
        HebrewCase{"BracketedLatin", "מצב (Eye Tracking)", "(Eye Tracking) בצמ"},
        // Addresses and file names stay one readable run.
        HebrewCase{"FileName", "קובץ 360_GI-river.mp4 מוכן", "ןכומ 360_GI-river.mp4 ץבוק", "360_GI-river.mp4"},
        HebrewCase{"DatedFileName", "קובץ 2024-05-01_session.csv נשמר", "רמשנ 2024-05-01_session.csv ץבוק",
                   "2024-05-01_session.csv"},
        HebrewCase{"FileNameEndingTheSentence", "הקובץ נשמר ב-360_GI-river.mp4.", ".360_GI-river.mp4-ב רמשנ ץבוקה",
                   "360_GI-river.mp4"},
        HebrewCase{"AddressWithQuery", "פתח http://127.0.0.1:8080/report?id=7&lang=he עכשיו",
                   "וישכע http://127.0.0.1:8080/report?id=7&lang=he חתפ"},
        HebrewCase{"NumericAddressWithQuery", "כתובת 192.168.1.20:8080/api?x=1 זמינה",
                   "הנימז 192.168.1.20:8080/api?x=1 תבותכ", "192.168.1.20:8080/api"},
        HebrewCase{"AddressEndingInASlash", "אתר example.org/ פתוח", "חותפ example.org/ רתא", "example.org/"},
        // Points stay after their letter, also on a Latin letter; marks opening a line stay put.
        HebrewCase{"VowelPoints", "\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD", "\u05DD\u05D5\u05B9\u05DC\u05E9\u05B8\u05C1"},
        HebrewCase{"MarkOnLatin", "\u05D0 ab\u0301c", "ab\u0301c \u05D0"},
        HebrewCase{"MarksOpeningTheLine", "\u05B8\u05D0\u05D1", "\u05D1\u05D0\u05B8"},
        // A mark after a bidi control keeps its place beside the control's; the control goes.
        HebrewCase{"MarkAfterAControl", "\u05D0\u2069\u05C1\u05D1", "\u05D1\u05C1\u05D0"},
        // Characters outside the basic plane stay whole, with the marks after them.
        HebrewCase{"Emoji", "\u05D0\u05D1 \U0001F600", "\U0001F600 \u05D1\u05D0"},
        HebrewCase{"EmojiWithMark", "\u05D0 \U0001F44D\u05B8!", "!\U0001F44D\u05B8 \u05D0"},
        HebrewCase{"AstralHebrewNeighbour", "\U0001D11E\u05D0", "\u05D0\U0001D11E"},
        // Lines keep their order and their line ends; a line without a Hebrew letter stays as it is.
        HebrewCase{"LatinLineBesideHebrew", "a b\n\u05D0", "a b\n\u05D0"},
        HebrewCase{"MixedLines", "שורה ראשונה\nLine two (2)\nשלישית 3", "הנושאר הרוש\nLine two (2)\n3 תישילש"},
        HebrewCase{"EmptyLines", "\n\u05D0\u05D1\n\n\u05D2\u05D3\n", "\n\u05D1\u05D0\n\n\u05D3\u05D2\n"},
        HebrewCase{"CarriageReturnLineFeed", "שלום 1\r\nעולם 2\r\n", "1 םולש\r\n2 םלוע\r\n"},
        HebrewCase{"LoneCarriageReturn", "\u05D0 \u05D1\r\u05D2 1\r", "\u05D1 \u05D0\r1 \u05D2\r"}),
    [](const auto& info) { return std::string(info.param.name); });

// The examples the conversion was first written to: a word with a number and a unit, a time, a
// percentage, addresses, points, and texts without Hebrew.
INSTANTIATE_TEST_SUITE_P(
    FirstExamples, HebrewDisplayTest,
    ::testing::Values(
        HebrewCase{"WordNumberUnit", "\u05E9\u05DC\u05D5\u05DD 72 bpm", "bpm 72 \u05DD\u05D5\u05DC\u05E9"},
        HebrewCase{"ClockTime", "\u05D1\u05E9\u05E2\u05D4 12:30 \u05D1\u05D3\u05D9\u05D5\u05E7",
                   "\u05E7\u05D5\u05D9\u05D3\u05D1 12:30 \u05D4\u05E2\u05E9\u05D1"},
        HebrewCase{"Percentage", "\u05D4\u05D5\u05E9\u05DC\u05DD 85%", "85% \u05DD\u05DC\u05E9\u05D5\u05D4"},
        HebrewCase{"Address", "\u05DB\u05EA\u05D5\u05D1\u05EA ws://127.0.0.1:8080/ws",
                   "ws://127.0.0.1:8080/ws \u05EA\u05D1\u05D5\u05EA\u05DB"},
        HebrewCase{"FileNameAtTheEnd", "\u05E7\u05D5\u05D1\u05E5 360_GI-river.mp4",
                   "360_GI-river.mp4 \u05E5\u05D1\u05D5\u05E7", "360_GI-river.mp4"},
        HebrewCase{"TwoLines", "\u05D0\u05D1 1\n\u05D2\u05D3 2", "1 \u05D1\u05D0\n2 \u05D3\u05D2"},
        HebrewCase{"NoHebrew", "Heart rate 72 (bpm)", "Heart rate 72 (bpm)"},
        HebrewCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HebrewDisplay, CatalogueTranslationsMatchFribidi) {
  const auto entries = testing::ReadShippedCatalog().catalog.entries;
  ASSERT_FALSE(entries.empty());
  for (const auto& entry : entries)
    EXPECT_EQ(Hex(ToUtf32(PicoLocalization::Visual("he", entry.he))), Hex(FribidiHebrew(entry.he, nullptr))) << entry.en;
}

// Only a text with a letter of the Hebrew block is converted: not even Arabic letters are moved.
TEST(HebrewDisplay, TextWithoutHebrewLettersStaysAsItIs) {
  EXPECT_EQ(PicoLocalization::Visual("he", "\u0645\u0631\u062D\u0628\u0627 1"), "\u0645\u0631\u062D\u0628\u0627 1");
}

TEST(HebrewDisplay, OtherLanguagesLeaveHebrewAlone) {
  for (const char* language : {"en", "ru", "es", "fr"})
    EXPECT_EQ(PicoLocalization::Visual(language, "\u05D0\u05D1 72"), "\u05D0\u05D1 72") << language;
}

TEST(HebrewDisplay, VisualFollowsTheInterfaceLanguage) {
  PicoLocalization::Reset();
  EXPECT_EQ(PicoLocalization::Visual("\u05D0\u05D1"), "\u05D1\u05D0");
  PicoLocalization::Language = "en";
  EXPECT_EQ(PicoLocalization::Visual("\u05D0\u05D1"), "\u05D0\u05D1");
  PicoLocalization::Reset();
}

}  // namespace
}  // namespace vantrel::pico
