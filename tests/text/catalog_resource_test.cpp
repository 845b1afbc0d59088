// The shipped catalogue: it reads cleanly, covers every English text that the movie training,
// the breathing guide, the instruments and the training review look up, and holds all five
// translations of each in logical order.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <set>
#include <string>

#include "shipped_catalog.hpp"

namespace vantrel::pico {
namespace {

using testing::ReadShippedCatalog;

const char* const kLookedUp[] = {
    "EXIT", "Time remaining", "Loading panoramic video...", "No readable video track",
    "Video unavailable. Exit and choose another video.", "Heart signal · Focus · Relaxation", "Heart signal",
    "Focus", "Blood oxygen", "Relaxation", "Heart rate", "NO LIVE SIGNAL", "LF/HF: waiting for calculated data",
    "Inhale", "Hold", "Exhale", "Training summary", "Not enough data", "Breathing practice score",
    "I have read, finish", "More details", "No summary data available"};

TEST(ShippedCatalog, ReadsWithoutProblemsAndCoversEveryLookedUpText) {
  const CatalogReading reading = ReadShippedCatalog();
  EXPECT_FALSE(reading.unusable);
  EXPECT_TRUE(reading.problems.empty()) << ::testing::PrintToString(reading.problems);
  std::set<std::string> english;
  for (const auto& entry : reading.catalog.entries)
    EXPECT_TRUE(english.insert(entry.en).second) << "twice: " << entry.en;
  for (const char* text : kLookedUp) EXPECT_TRUE(english.count(text)) << "missing: " << text;
}

TEST(ShippedCatalog, EveryEntryHasAllFiveTranslations) {
  const CatalogReading reading = ReadShippedCatalog();
  ASSERT_FALSE(reading.catalog.entries.empty());
  for (const auto& entry : reading.catalog.entries) {
    EXPECT_FALSE(entry.en.empty());
    for (const std::string* translation : {&entry.he, &entry.ar, &entry.ru, &entry.es, &entry.fr})
      EXPECT_FALSE(translation->empty()) << entry.en;
  }
}

// Whether every character `isSpecial` sits at the end of a word (the next one is no letter).
bool OnlyAtWordEnds(const std::string& utf8, bool (*isSpecial)(UChar32)) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    if (!isSpecial(text.char32At(i))) continue;
    int32_t next = text.moveIndex32(i, 1);
    while (next < text.length() && u_getIntPropertyValue(text.char32At(next), UCHAR_GENERAL_CATEGORY_MASK) &
                                       U_GC_M_MASK)
      next = text.moveIndex32(next, 1);
    if (next < text.length() && u_isalpha(text.char32At(next))) return false;
  }
  return true;
}

bool InBlock(const std::string& utf8, UBlockCode block) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
    if (ublock_getCode(text.char32At(i)) == block) return true;
  return false;
}

TEST(ShippedCatalog, HebrewAndArabicAreStoredInLogicalOrderAndUnshaped) {
  // Hebrew final letters and Arabic taa marbuta and alef maqsura only close words: stored in
  // display order they would open them.
  auto hebrewFinal = [](UChar32 c) { return c == 0x5DA || c == 0x5DD || c == 0x5DF || c == 0x5E3 || c == 0x5E5; };
  auto arabicFinal = [](UChar32 c) { return c == 0x629 || c == 0x649; };
  for (const auto& entry : ReadShippedCatalog().catalog.entries) {
    EXPECT_TRUE(InBlock(entry.he, UBLOCK_HEBREW)) << entry.en;
    EXPECT_TRUE(OnlyAtWordEnds(entry.he, +hebrewFinal)) << entry.en;
    EXPECT_TRUE(InBlock(entry.ar, UBLOCK_ARABIC)) << entry.en;
    EXPECT_TRUE(OnlyAtWordEnds(entry.ar, +arabicFinal)) << entry.en;
    EXPECT_FALSE(InBlock(entry.ar, UBLOCK_ARABIC_PRESENTATION_FORMS_A)) << entry.en;
    EXPECT_FALSE(InBlock(entry.ar, UBLOCK_ARABIC_PRESENTATION_FORMS_B)) << entry.en;
    EXPECT_TRUE(InBlock(entry.ru, UBLOCK_CYRILLIC)) << entry.en;
  }
}

}  // namespace
}  // namespace vantrel::pico
