/*
 * Tests font loading and fallback chains through an engine rooted at a temporary directory. One
 * fixture puts an unparsable file there and captures what the console reports; the other links
 * real fonts under swapped names, so that the default font lacks Latin letters. Both fill the
 * directory in SetUp, before a test asks for its first font.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "../../support/temp_dir.hpp"
#include "vorn/core/engine.hpp"
#include "vorn/text/fonts.hpp"
#include "vorn/text/text_layout.hpp"
#include "vorn/text/text_mesh.hpp"

namespace vorn {
namespace {

// Fonts that cannot be had: reported once with what and where, and texts stay empty.
class BrokenFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root / "Fonts");
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // load. No default font is written, which the second test relies on.
    std::ofstream(root / "Fonts" / "Broken-Regular.ttf") << "not a font";
    engine.console().AddSink(&sink);
  }

  // Declaration order matters: the engine takes the directory's path and pointers to the sink and
  // clock, so they are built before it and destroyed after it.
  TempDir root;
  CapturingSink sink;
  ManualClock clock;
  Engine engine{&clock, {root.path()}};
};

TEST_F(BrokenFonts, UnreadableFileIsReportedWithItsPath) {
  EXPECT_EQ(Fonts::Of(engine).Load("Fonts/Broken-Regular"), nullptr);
  ASSERT_EQ(sink.Messages(LogLevel::Error).size(), 1u);
  EXPECT_NE(sink.Messages(LogLevel::Error)[0].find("Broken-Regular.ttf"), std::string::npos);
}

TEST_F(BrokenFonts, MissingDefaultFontLeavesTextsEmpty) {
  Scene& scene = engine.NewScene("text");
  TextMesh& a = scene.CreateNode("a").AddComponent<TextMesh>();
  TextMesh& b = scene.CreateNode("b").AddComponent<TextMesh>();
  a.SetText("EXIT");
  b.SetText("EXIT");
  clock.Advance(0.1);
  engine.Step();
  EXPECT_EQ(a.font(), nullptr);
  EXPECT_EQ(a.mesh().vertexCount(), 0);
  // Two texts needed the same missing font, yet one error is expected, not one for each text.
  ASSERT_EQ(sink.Messages(LogLevel::Error).size(), 1u);
  EXPECT_NE(sink.Messages(LogLevel::Error)[0].find("Fonts/LiberationSans-Regular"), std::string::npos);
}

// A default font without Hebrew letters (here Noto Sans Arabic under the default font's name)
// falls back to Noto Sans Hebrew; any other font to the default font and then to Hebrew,
// whichever of them is loaded first.
class HebrewFallback : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const std::filesystem::path fonts = VANTREL_SOURCE_DIR "/build/assets/Fonts";
    std::filesystem::create_directories(root / "Fonts");
    // A link can be made even if its target does not exist, so absent assets show up at the first
    // Load in the test, with its hint.
    std::filesystem::create_symlink(fonts / "NotoSansArabic-Regular.ttf", root / "Fonts" / "LiberationSans-Regular.ttf");
    std::filesystem::create_symlink(fonts / "NotoSansHebrew-Regular.ttf", root / "Fonts" / "NotoSansHebrew-Regular.ttf");
    std::filesystem::create_symlink(fonts / "LiberationSans-Regular.ttf", root / "Fonts" / "Extra-Regular.ttf");
  }

  TempDir root;
  ManualClock clock;
  Engine engine{&clock, {root.path()}};
};

TEST_P(HebrewFallback, ChainsDoNotDependOnWhichFontIsLoadedFirst) {
  Fonts& fonts = Fonts::Of(engine);
  // The parameter decides which font is asked for first; the calls below then ask for all three.
  ASSERT_NE(fonts.Load(GetParam()), nullptr) << "run scripts/make-assets";
  Font* def = fonts.Default();
  Font* hebrew = fonts.Load(Fonts::kHebrewFontPath);
  Font* extra = fonts.Load("Fonts/Extra-Regular");
  ASSERT_TRUE(def && hebrew && extra);
  EXPECT_EQ(def->fallbacks(), std::vector<Font*>{hebrew});
  EXPECT_EQ(hebrew->fallbacks(), std::vector<Font*>{def});
  EXPECT_EQ(extra->fallbacks(), (std::vector<Font*>{def, hebrew}));
  EXPECT_TRUE(MissingGlyphs("\u05E9\u05DC\u05D5\u05DD 12:30", *def).empty());
  // The Extra font has H and R but is not in the default font's chain, so both are reported, in
  // text order.
  EXPECT_EQ(MissingGlyphs("\u05E9\u05DC\u05D5\u05DD HR", *def), (std::vector<char32_t>{U'H', U'R'}));
}

INSTANTIATE_TEST_SUITE_P(LoadOrders, HebrewFallback,
                         ::testing::Values("Fonts/LiberationSans-Regular", "Fonts/NotoSansHebrew-Regular",
                                           "Fonts/Extra-Regular"));

}  // namespace
}  // namespace vorn
