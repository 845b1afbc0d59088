#include "vorn/core/plain_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

struct TrimCase {
  const char* name;
  std::string text;
  std::string trimmed;       // Unicode white space taken off both ends
  std::string asciiTrimmed;  // ASCII white space only
};

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, TrimsItsOwnSetAndBlankMeansNothingLeft) {
  const TrimCase& c = GetParam();
  EXPECT_EQ(TrimWhiteSpace(c.text), c.trimmed);
  EXPECT_EQ(TrimAsciiWhiteSpace(c.text), c.asciiTrimmed);
  EXPECT_EQ(IsBlank(c.text), c.trimmed.empty());
}

INSTANTIATE_TEST_SUITE_P(
    PlainText, TrimTest,
    ::testing::Values(TrimCase{"Empty", "", "", ""}, TrimCase{"AsciiAround", " \t72\r\n", "72", "72"},
                      TrimCase{"InsideKept", " a b ", "a b", "a b"},
                      // no-break space, ideographic space, line separator, next line: Unicode only
                      TrimCase{"UnicodeAround", "\xC2\xA0" "x\xE3\x80\x80", "x", "\xC2\xA0" "x\xE3\x80\x80"},
                      TrimCase{"OnlyUnicodeWhite", "\xE2\x80\xA8\xC2\x85 ", "", "\xE2\x80\xA8\xC2\x85"},
                      // a zero-width space is not white space; a stray byte is text, not space
                      TrimCase{"ZeroWidthSpaceIsText", "\xE2\x80\x8B", "\xE2\x80\x8B", "\xE2\x80\x8B"},
                      TrimCase{"MalformedByteIsText", " \xA0 ", "\xA0", "\xA0"},
                      TrimCase{"CutSequenceAtTheEnd", "a\xE3\x80", "a\xE3\x80", "a\xE3\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlainTextTest, CaseFoldsAsciiLettersOnly) {
  EXPECT_TRUE(EqualsIgnoringAsciiCase("NaN", "nan"));
  EXPECT_TRUE(EqualsIgnoringAsciiCase("", ""));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("nan", "nan "));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC3\x89", "\xC3\xA9"));  // É and é stay apart
  EXPECT_FALSE(EqualsIgnoringAsciiCase("[", "{"));  // '[' is 'Z' + 1, not a letter
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("WS://relay", "ws://"));
  EXPECT_FALSE(StartsWithIgnoringAsciiCase("ws:", "ws://"));
  EXPECT_TRUE(ContainsIgnoringAsciiCase("LeftHandAnchor", "hand"));
  EXPECT_FALSE(ContainsIgnoringAsciiCase("Head", "hand"));
}

}  // namespace
}  // namespace vorn
