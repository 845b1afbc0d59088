// `vantrel text` as a translator uses it: the display text, the characters that cannot be
// drawn, and a picture of the texts.
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "../support/temp_dir.hpp"
#include "../support/vantrel_program.hpp"

namespace {

using Outcome = vantrel::testing::ProgramOutcome;

Outcome Text(const std::string& arguments) { return vantrel::testing::RunVantrel("text " + arguments); }

TEST(TextCommand, ShowsTheDisplayTextOfACatalogueEntry) {
  for (const char* option : {"--language", "--lang"}) {  // as vantrel run spells it, and the short form
    const Outcome he = Text(std::string(option) + " he 'Time remaining'");
    EXPECT_EQ(he.exitCode, 0) << he.output;
    EXPECT_EQ(he.output, "\u05E8\u05EA\u05D5\u05E0\u05E9 \u05DF\u05DE\u05D6\u05D4\n");
  }
}

// Noto Sans Arabic has no Latin letters, so these come from the default font and pass; an
// emoji is in no font of the chain.
TEST(TextCommand, ReportsCharactersNoFontOfTheLanguageCanDraw) {
  const Outcome drawable = Text("--lang ar --visual 'HR 72 (3) / 100'");
  EXPECT_EQ(drawable.exitCode, 0) << drawable.output;
  const Outcome emoji = Text("--lang ar --visual 'HR 72' '\u0646\u0628\u0636 \U0001F600'");
  EXPECT_EQ(emoji.exitCode, 1) << emoji.output;
  EXPECT_NE(emoji.output.find("no glyph for U+1F600 in NotoSansArabic-Regular, LiberationSans-Regular"),
            std::string::npos)
      << emoji.output;
  EXPECT_EQ(emoji.output.find("\"HR 72\""), std::string::npos) << emoji.output;
}

TEST(TextCommand, DrawsTheTextsIntoAPicture) {
  TempDir dir;
  const auto picture = dir / "captions.png";
  const Outcome run = Text("--lang he --visual '\u05D9\u05E6\u05D9\u05D0\u05D4 (3)' 'EXIT' --picture " + picture.string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::ifstream in(picture, std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // Width and height from the header chunk: two lines of text.
  auto word = [&](size_t at) {
    return static_cast<unsigned char>(png[at]) << 24 | static_cast<unsigned char>(png[at + 1]) << 16 |
           static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(word(16), 1280);
  EXPECT_EQ(word(20), 2 * 24 + 2 * 96);
}

}  // namespace
