// Lenient UTF-8 against a second decoder (ICU's, which replaces each maximal invalid subpart).
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include "relay/utf8_text.hpp"

namespace vantrel {
namespace {

// ICU decodes to UTF-16, putting U+FFFD where the input is malformed, and encodes that as UTF-8
// again, so the result can be compared byte for byte with ours.
std::string IcuDecoded(std::string_view bytes) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<std::int32_t>(bytes.size())))
      .toUTF8String(out);
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  std::string decoded;
  // A byte offset, not a character index; npos when the whole text is valid.
  std::size_t firstInvalid;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class Utf8TextTest : public ::testing::TestWithParam<Case> {};

TEST_P(Utf8TextTest, ReplacesEachInvalidSubpartOnceAsIcuDoes) {
  const Case& c = GetParam();
  EXPECT_EQ(relay::ValidUtf8(c.bytes), c.decoded);
  // ICU is held to the same table, so a wrong expectation in a case shows up as well.
  EXPECT_EQ(IcuDecoded(c.bytes), c.decoded);
  EXPECT_EQ(relay::FirstInvalidUtf8(c.bytes), c.firstInvalid);
  // Replacing can lengthen the text: U+FFFD takes three bytes, so the two stray bytes 80 BF become
  // six.
  std::string inPlace = c.bytes;
  relay::ReplaceInvalidUtf8(inPlace);
  EXPECT_EQ(inPlace, c.decoded);
}

constexpr auto npos = std::string::npos;

// A cut-off but so far correct sequence is one subpart: E2 82 before "x" gives a single U+FFFD.
// After E0 a byte 80 is not allowed, so E0 80 AF falls apart into three.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8TextTest,
    ::testing::Values(Case{"Valid", "a\u00E9\u20AC\U0001F600", "a\u00E9\u20AC\U0001F600", npos},
                      Case{"Latin1Byte", "caf\xE9!", "caf\uFFFD!", 3},
                      Case{"TruncatedThreeByteIsOne", "\xE2\x82x", "\uFFFDx", 0},
                      Case{"TruncatedAtTheEnd", "ab\xF0\x9F\x98", "ab\uFFFD", 2},
                      Case{"StrayContinuations", "\x80\xBF", "\uFFFD\uFFFD", 0},
                      Case{"OverlongTwoByte", "\xC0\xAF", "\uFFFD\uFFFD", 0},
                      Case{"OverlongThreeByte", "\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD", 0},
                      Case{"Surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", 0},
                      Case{"PastTheLastCodePoint", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD", 0},
                      Case{"NeverALead", "\xF5\xFF", "\uFFFD\uFFFD", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8TextTest, AgreesWithIcuOnRandomBytes) {
  // The fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(20);
  // Bytes from the ranges where the rules change, so every branch is met often.
  const unsigned char picks[] = {'a', 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2,
                                 0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    // Lengths run from 0 to 11, so the empty text is met too.
    std::string bytes(random() % 12, ' ');
    for (char& b : bytes) b = static_cast<char>(picks[random() % std::size(picks)]);
    ASSERT_EQ(relay::ValidUtf8(bytes), IcuDecoded(bytes)) << ::testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace vantrel
