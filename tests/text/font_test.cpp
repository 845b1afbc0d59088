#include <gtest/gtest.h>

#include <string>

#include "shipped_catalog.hpp"
#include "localization_fixture.hpp"
#include "text/pico_localization.hpp"
#include "vorn/text/font.hpp"
#include "vorn/text/fonts.hpp"
#include "vorn/text/text_layout.hpp"

namespace vantrel::pico {
namespace {

constexpr const char* kLanguages[] = {"en", "he", "ar", "ru", "es", "fr"};

class FontTest : public ::testing::Test {
 protected:
  FontTest() {
    PicoLocalization::Reset();
    PicoLocalization::Attach(engine);
    engine.console().AddSink(&console);
  }
  ~FontTest() override { PicoLocalization::Reset(); }

  vorn::CapturingSink console;
  vorn::ManualClock clock;
  vorn::Engine engine{&clock, {VANTREL_ASSETS_DIR, VANTREL_SOURCE_DIR "/build/assets"}};
};

TEST_F(FontTest, ArabicGetsNotoSansArabicAndEveryOtherLanguageTheDefaultFont) {
  for (const char* language : kLanguages) {
    PicoLocalization::Language = language;
    vorn::Font* font = PicoLocalization::Font();
    ASSERT_NE(font, nullptr) << language << ": run scripts/make-assets";
    EXPECT_EQ(font->name(), std::string(language) == "ar" ? "NotoSansArabic-Regular" : "LiberationSans-Regular");
  }
}

// Every entry as each language shows it, converted for display, has a glyph for every
// character in the font of that language or its fallbacks (no missing-glyph boxes on the
// headset), and all of them, regular and bold, fit into the one glyph atlas.
TEST_F(FontTest, EveryCatalogueEntryIsDrawableInEveryLanguage) {
  const auto entries = testing::ReadShippedCatalog().catalog.entries;
  ASSERT_FALSE(entries.empty());
  vorn::TextGeometry geometry;
  for (const char* language : kLanguages) {
    PicoLocalization::Language = language;
    vorn::Font* font = PicoLocalization::Font();
    ASSERT_NE(font, nullptr) << language;
    for (const auto& entry : entries) {
      const std::string shown = PicoLocalization::Label(entry.en, "");
      for (char32_t c : vorn::MissingGlyphs(shown, *font))
        ADD_FAILURE() << language << " \"" << entry.en << "\": no glyph for U+" << std::hex << std::uppercase
                      << static_cast<uint32_t>(c);
      for (vorn::FontStyle style : {vorn::FontStyle::Normal, vorn::FontStyle::Bold})
        vorn::LayOutText(shown, *font, style, {}, geometry);
    }
  }
  EXPECT_TRUE(console.Messages(vorn::LogLevel::Warning).empty()) << console.Messages(vorn::LogLevel::Warning)[0];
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
