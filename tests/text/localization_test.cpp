#include <gtest/gtest.h>

#include <string>

#include "localization_fixture.hpp"
#include "text/pico_localization.hpp"

namespace vantrel::pico {
namespace {

using testing::LocalizationTest;

struct NormalizeCase {
  const char* value;
  const char* code;
};

class NormalizeTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeTest, KeepsTheSixCodesAndMapsEverythingElseToHebrew) {
  EXPECT_EQ(PicoLocalization::Normalize(GetParam().value), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Codes, NormalizeTest,
                         ::testing::Values(NormalizeCase{"en", "en"}, NormalizeCase{"es", "es"},
                                           NormalizeCase{"ru", "ru"}, NormalizeCase{"fr", "fr"},
                                           NormalizeCase{"ar", "ar"}, NormalizeCase{"he", "he"},
                                           NormalizeCase{"iw", "he"}, NormalizeCase{"", "he"},
                                           NormalizeCase{"EN", "he"}, NormalizeCase{"Ru", "he"},
                                           NormalizeCase{"en-US", "he"}, NormalizeCase{"de", "he"},
                                           NormalizeCase{" en", "he"}));

TEST(PicoLocalizationState, StartsInHebrewAndOnlyHebrewAndArabicAreRightToLeft) {
  PicoLocalization::Reset();
  EXPECT_EQ(PicoLocalization::Language, "he");
  for (const char* code : {"he", "ar", "en", "ru", "es", "fr"}) {
    PicoLocalization::Language = code;
    EXPECT_EQ(PicoLocalization::Rtl(), std::string(code) == "he" || std::string(code) == "ar") << code;
  }
  PicoLocalization::Reset();
}

constexpr const char* kCatalog = R"({"entries": [
  {"en": "Relaxation", "he": "רגיעה", "ar": "الاسترخاء", "ru": "Расслабление", "es": "Relajación", "fr": "Détente",
   "note": "members the catalogue does not know are ignored"},
  {"en": "Focus", "he": "מיקוד"},
  {"en": "Hold", "he": "first", "ar": "first", "ru": "first", "es": "first", "fr": "first"},
  {"en": "Hold", "he": "המתן", "ar": "حبس النفس", "ru": "Задержка", "es": "Mantén", "fr": "Retenez"},
  {"en": "Time remaining", "he": "הזמן שנותר", "ar": "الوقت المتبقي", "ru": "Осталось времени",
   "es": "Tiempo restante", "fr": "Temps restant"}
]})";

struct LogicalCase {
  const char* language;
  const char* english;
  const char* hebrew;
  const char* expected;
};

class LogicalTest : public LocalizationTest, public ::testing::WithParamInterface<LogicalCase> {};

TEST_P(LogicalTest, TranslatesThroughTheCatalogueWithItsFallbacks) {
  WriteCatalog(kCatalog);
  PicoLocalization::Language = GetParam().language;
  EXPECT_EQ(PicoLocalization::Logical(GetParam().english, GetParam().hebrew), GetParam().expected);
  EXPECT_TRUE(console.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Fallbacks, LogicalTest,
    ::testing::Values(
        // Without an entry: English everywhere, the in-code Hebrew only in Hebrew and only when given.
        LogicalCase{"ru", "Training summary", "", "Training summary"},
        LogicalCase{"ru", "Training summary", "סיכום האימון", "Training summary"},
        LogicalCase{"he", "Training summary", "", "Training summary"},
        LogicalCase{"he", "Training summary", "סיכום האימון", "סיכום האימון"},
        // With an entry the catalogue wins over the in-code Hebrew, in every language.
        LogicalCase{"he", "Relaxation", "רגיעה בקוד", "רגיעה"}, LogicalCase{"ar", "Relaxation", "", "الاسترخاء"},
        LogicalCase{"ru", "Relaxation", "", "Расслабление"}, LogicalCase{"es", "Relaxation", "", "Relajación"},
        LogicalCase{"fr", "Relaxation", "", "Détente"}, LogicalCase{"en", "Relaxation", "רגיעה", "Relaxation"},
        // A translation missing from an entry is empty text, not English.
        LogicalCase{"fr", "Focus", "", ""}, LogicalCase{"he", "Focus", "", "מיקוד"},
        // The later of two entries with the same English text counts.
        LogicalCase{"es", "Hold", "", "Mantén"},
        // Keys are exact: case, spaces and punctuation matter.
        LogicalCase{"ru", "relaxation", "", "relaxation"}, LogicalCase{"ru", "Relaxation ", "", "Relaxation "}));

TEST_F(LocalizationTest, MissingCatalogueGivesEnglishAndIsLookedForAgain) {
  PicoLocalization::Language = "ru";
  EXPECT_EQ(PicoLocalization::Logical("Relaxation", "רגיעה"), "Relaxation");
  WriteCatalog(kCatalog);
  EXPECT_EQ(PicoLocalization::Logical("Relaxation", "רגיעה"), "Расслабление");
  EXPECT_TRUE(console.lines().empty());
}

TEST_F(LocalizationTest, CatalogueIsReadOnceAndKept) {
  WriteCatalog(kCatalog);
  PicoLocalization::Language = "ru";
  EXPECT_EQ(PicoLocalization::Logical("Relaxation", ""), "Расслабление");
  WriteCatalog(R"({"entries": [{"en": "Relaxation", "ru": "changed"}]})");
  EXPECT_EQ(PicoLocalization::Logical("Relaxation", ""), "Расслабление");
}

struct MalformedCase {
  const char* name;
  const char* text;
  const char* problem;  // part of the reported line
};

class MalformedCatalogTest : public LocalizationTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedCatalogTest, IsReportedOnceAndTextsStayUntranslated) {
  WriteCatalog(GetParam().text);
  PicoLocalization::Language = "ru";
  EXPECT_EQ(PicoLocalization::Logical("Relaxation", ""), "Relaxation");
  EXPECT_EQ(PicoLocalization::Label("Relaxation", "רגיעה"), "Relaxation");
  PicoLocalization::Language = "he";
  EXPECT_EQ(PicoLocalization::Logical("Relaxation", "רגיעה"), "רגיעה");

  const auto errors = console.Messages(vorn::LogLevel::Error);
  ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
  EXPECT_NE(errors[0].find("[PicoLocalization] Catalogue \"PicoUiCatalog\": "), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find(GetParam().problem), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("untranslated"), std::string::npos) << errors[1];
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MalformedCatalogTest,
    ::testing::Values(MalformedCase{"NotJson", "{\"entries\": [", "not JSON"},
                      MalformedCase{"Empty", "", "not JSON"},
                      MalformedCase{"TrailingGarbage", "{\"entries\": []} x", "not JSON"},
                      MalformedCase{"TopLevelArray", "[{\"en\": \"Relaxation\", \"ru\": \"x\"}]", "no \"entries\""},
                      MalformedCase{"NoEntries", "{\"items\": []}", "no \"entries\""},
                      MalformedCase{"EntriesNotArray", "{\"entries\": {\"en\": \"Relaxation\"}}", "no \"entries\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalizationTest, MalformedEntryCostsOnlyItselfAndSaysWhere) {
  WriteCatalog(R"({"entries": [
    42,
    {"en": "Focus", "ru": "Концентрация", "he": 7},
    {"en": "Relaxation", "ru": "Расслабление"}
  ]})");
  PicoLocalization::Language = "ru";
  EXPECT_EQ(PicoLocalization::Logical("Focus", ""), "Концентрация");
  EXPECT_EQ(PicoLocalization::Logical("Relaxation", ""), "Расслабление");
  PicoLocalization::Language = "he";
  EXPECT_EQ(PicoLocalization::Logical("Focus", "מיקוד"), "");

  const auto errors = console.Messages(vorn::LogLevel::Error);
  ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
  EXPECT_NE(errors[0].find("entry 0 is not an object"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("entry 1: member \"he\" is not text"), std::string::npos) << errors[1];
}

TEST_F(LocalizationTest, ByteOrderMarkBeforeTheCatalogueIsAccepted) {
  WriteCatalog(std::string("\xEF\xBB\xBF") + kCatalog);
  PicoLocalization::Language = "ru";
  EXPECT_EQ(PicoLocalization::Logical("Relaxation", ""), "Расслабление");
  EXPECT_TRUE(console.lines().empty());
}

struct CaptionCase {
  const char* language;
  const char* value;
  const char* expected;
};

class CaptionValueTest : public LocalizationTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(CaptionValueTest, PutsTheValueAfterTheCaptionOrBeforeItForRightToLeft) {
  WriteCatalog(kCatalog);
  PicoLocalization::Language = GetParam().language;
  EXPECT_EQ(PicoLocalization::CaptionValue("Time remaining", "הזמן שנותר", GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, CaptionValueTest,
    ::testing::Values(CaptionCase{"en", "--", "Time remaining: --"},
                      CaptionCase{"ru", "12:30", "Осталось времени: 12:30"},
                      // The Hebrew caption is reversed for display; the value is inserted as it is.
                      CaptionCase{"he", "--", "-- :רתונש ןמזה"},
                      CaptionCase{"he", "12:30 שעה", "12:30 שעה :רתונש ןמזה"},
                      // Arabic: shaped and in visual order (U+FEE2 U+FEA0 ... are the joined forms).
                      CaptionCase{"ar", "--",
                                  "-- :\uFEF2\uFED8\uFE92\uFE98\uFEE4\uFEDF\uFE8D \uFE96\uFED7\uFEEE\uFEDF\uFE8D"}));

}  // namespace
}  // namespace vantrel::pico
