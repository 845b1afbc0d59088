#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <fstream>
#include <sstream>
#include <string>

#include "localization_fixture.hpp"
#include "text/catalog.hpp"
#include "text/pico_localization.hpp"
#include "vorn/text/font.hpp"

namespace vantrel::pico {
namespace {

class FontTest : public ::testing::Test {
 protected:
  FontTest() {
    PicoLocalization::Reset();
    PicoLocalization::Attach(engine);
  }
  ~FontTest() override { PicoLocalization::Reset(); }

  vorn::ManualClock clock;
  vorn::Engine engine{&clock, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"}};
};

TEST_F(FontTest, ArabicGetsNotoSansArabicAndEveryOtherLanguageTheDefaultFont) {
  for (const char* language : {"en", "he", "ar", "ru", "es", "fr"}) {
    PicoLocalization::Language = language;
    vorn::Font* font = PicoLocalization::Font();
    ASSERT_NE(font, nullptr) << language << ": run scripts/make-assets";
    EXPECT_EQ(font->name(), std::string(language) == "ar" ? "NotoSansArabic-Regular" : "LiberationSans-Regular");
  }
}

// Every character that a catalogue translation shows, once converted for display, has a glyph
// in the font of its language (no missing-glyph boxes on the headset).
TEST_F(FontTest, EveryCatalogueTranslationIsDrawableInItsLanguagesFont) {
  std::ifstream in(VANTREL_ASSETS_DIR "/PicoUiCatalog.json", std::ios::binary);
  std::stringstream json;
  json << in.rdbuf();
  const auto entries = ReadCatalog(json.str()).catalog.entries;
  ASSERT_FALSE(entries.empty());
  for (const char* language : {"he", "ar", "ru", "es", "fr"}) {
    PicoLocalization::Language = language;
    vorn::Font* font = PicoLocalization::Font();
    ASSERT_NE(font, nullptr) << language;
    for (const auto& entry : entries) {
      const icu::UnicodeString shown = icu::UnicodeString::fromUTF8(PicoLocalization::Label(entry.en, ""));
      for (int32_t i = 0; i < shown.length(); i = shown.moveIndex32(i, 1)) {
        const UChar32 c = shown.char32At(i);
        EXPECT_NE(font->face(vorn::FontStyle::Normal).Glyph(static_cast<char32_t>(c)).glyphIndex, 0u)
            << language << " \"" << entry.en << "\": U+" << std::hex << c;
      }
    }
  }
}

TEST(FontWithoutResources, MissingArabicFontGivesNoFontAndIsReportedOnce) {
  PicoLocalization::Reset();
  vorn::ManualClock clock;
  vorn::CapturingSink console;
  vorn::Engine engine{&clock, {VANTREL_ASSETS_DIR}};  // no generated resources: no fonts
  engine.console().AddSink(&console);
  PicoLocalization::Attach(engine);
  PicoLocalization::Language = "ar";
  EXPECT_EQ(PicoLocalization::Font(), nullptr);
  EXPECT_EQ(PicoLocalization::Font(), nullptr);
  const auto errors = console.Messages(vorn::LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("\"Fonts/NotoSansArabic-Regular\""), std::string::npos) << errors[0];
  PicoLocalization::Reset();
}

TEST(FontWithoutEngine, IsAbsent) {
  PicoLocalization::Reset();
  EXPECT_EQ(PicoLocalization::Font(), nullptr);
}

}  // namespace
}  // namespace vantrel::pico
