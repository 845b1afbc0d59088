#include <gtest/gtest.h>

#include <string>

#include "text/pico_localization.hpp"

namespace vantrel::pico {
namespace {

struct HebrewCase {
  const char* name;
  const char* logical;
  const char* display;
};

class HebrewDisplayTest : public ::testing::TestWithParam<HebrewCase> {};

TEST_P(HebrewDisplayTest, ReversesEachLineByTokens) {
  EXPECT_EQ(PicoLocalization::Visual("he", GetParam().logical), GetParam().display);
}

// Letters: \u05D0 alef, \u05D1 bet, \u05D2 gimel, \u05D3 dalet; points: \u05B8 qamats, \u05C1 shin dot.
INSTANTIATE_TEST_SUITE_P(
    Lines, HebrewDisplayTest,
    ::testing::Values(
        // Four Hebrew letters, 72 and bpm: eight tokens written last to first.
        HebrewCase{"WordNumberUnit", "\u05E9\u05DC\u05D5\u05DD 72 bpm", "bpm 72 \u05DD\u05D5\u05DC\u05E9"},
        HebrewCase{"ClockTime", "\u05D1\u05E9\u05E2\u05D4 12:30 \u05D1\u05D3\u05D9\u05D5\u05E7",
                   "\u05E7\u05D5\u05D9\u05D3\u05D1 12:30 \u05D4\u05E2\u05E9\u05D1"},
        HebrewCase{"Percentage", "\u05D4\u05D5\u05E9\u05DC\u05DD 85%", "85% \u05DD\u05DC\u05E9\u05D5\u05D4"},
        HebrewCase{"Address", "\u05DB\u05EA\u05D5\u05D1\u05EA ws://127.0.0.1:8080/ws",
                   "ws://127.0.0.1:8080/ws \u05EA\u05D1\u05D5\u05EA\u05DB"},
        HebrewCase{"FileName", "\u05E7\u05D5\u05D1\u05E5 360_GI-river.mp4", "360_GI-river.mp4 \u05E5\u05D1\u05D5\u05E7"},
        // A letter keeps its vowel points; a Latin run keeps only its own characters.
        HebrewCase{"VowelPoints", "\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD",
                   "\u05DD\u05D5\u05B9\u05DC\u05E9\u05B8\u05C1"},
        HebrewCase{"MarksAfterLatinRun", "\u05D0 ab\u0301c", "c\u0301ab \u05D0"},
        HebrewCase{"MarksOpeningTheLine", "\u05B8\u05D0\u05D1", "\u05D1\u05D0\u05B8"},
        // Brackets move but are not mirrored.
        HebrewCase{"Brackets", "(3) \u05D9\u05E6\u05D9\u05D0\u05D4", "\u05D4\u05D0\u05D9\u05E6\u05D9 )3("},
        // Lines keep their order, empty ones included.
        HebrewCase{"TwoLines", "\u05D0\u05D1 1\n\u05D2\u05D3 2", "1 \u05D1\u05D0\n2 \u05D3\u05D2"},
        HebrewCase{"EmptyLines", "\n\u05D0\u05D1\n\n\u05D2\u05D3\n", "\n\u05D1\u05D0\n\n\u05D3\u05D2\n"},
        // The Hebrew test is on the whole text, so an English line beside a Hebrew one turns too.
        HebrewCase{"EnglishLineBesideHebrew", "a b\n\u05D0\u05D1", "b a\n\u05D1\u05D0"},
        // Without a Hebrew letter nothing changes.
        HebrewCase{"NoHebrew", "Heart rate 72 (bpm)", "Heart rate 72 (bpm)"},
        HebrewCase{"NoHebrewButArabic", "\u0645\u0631\u062D\u0628\u0627 1", "\u0645\u0631\u062D\u0628\u0627 1"},
        HebrewCase{"Empty", "", ""},
        // A character outside the basic plane stays whole, with the marks that follow it.
        HebrewCase{"Emoji", "\u05D0\u05D1 \U0001F600", "\U0001F600 \u05D1\u05D0"},
        HebrewCase{"EmojiWithMark", "\u05D0 \U0001F44D\u05B8!", "!\U0001F44D\u05B8 \u05D0"},
        HebrewCase{"AstralHebrewNeighbour", "\U0001D11E\u05D0", "\u05D0\U0001D11E"}),
    [](const auto& info) { return std::string(info.param.name); });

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
