// The number, blank and preview rules relay member texts are read with.
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "relay/locale_integer.hpp"
#include "relay/web_socket_client.hpp"

namespace vantrel {
namespace {

using Client = VantrelVornWebSocketClient;
constexpr std::int32_t kFallback = -7;

struct IntCase {
  const char* text;
  std::optional<std::int64_t> expected;  // nothing: the fallback comes back
};

class ParseIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ParseIntTest, AcceptsOnlyPlainDecimalIntegersInRange) {
  const IntCase& c = GetParam();
  EXPECT_EQ(Client::ParseInt(c.text, kFallback), c.expected ? *c.expected : kFallback) << "'" << c.text << "'";
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseIntTest,
                         ::testing::Values(IntCase{"42", 42}, IntCase{"  -17\t", -17}, IntCase{"+5", 5},
                                           IntCase{"\r\n9\v\f", 9}, IntCase{"0007", 7},
                                           IntCase{"2147483647", 2147483647}, IntCase{"-2147483648", -2147483648LL},
                                           IntCase{"2147483648", {}}, IntCase{"-2147483649", {}},
                                           IntCase{"99999999999999999999999", {}}, IntCase{"1.5", {}},
                                           IntCase{"1,000", {}}, IntCase{"1e3", {}}, IntCase{"", {}},
                                           IntCase{"   ", {}}, IntCase{"-", {}}, IntCase{"+-1", {}},
                                           IntCase{"-0", 0}, IntCase{"-1", -1}, IntCase{"--1", {}},
                                           IntCase{"- 1", {}}, IntCase{"1 2", {}}, IntCase{"5-", {}},
                                           IntCase{"\xC2\xA0" "5", {}}, IntCase{"0x10", {}}, IntCase{"\xD9\xA3", {}}));

TEST(ParseLongTest, CoversTheSixtyFourBitRange) {
  EXPECT_EQ(Client::ParseLong("9223372036854775807", 1), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(Client::ParseLong("-9223372036854775808", 1), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(Client::ParseLong("9223372036854775808", 1), 1);
  EXPECT_EQ(Client::ParseLong(" 1700000000123 ", 1), 1700000000123);
  EXPECT_EQ(Client::ParseLong(std::string_view{}, 3), 3);
}

struct DoubleCase {
  const char* text;
  std::optional<double> parseDouble;    // nothing: the fallback
  std::optional<double> displayNumber;  // nothing: rejected
};

class DoubleRulesTest : public ::testing::TestWithParam<DoubleCase> {};

void ExpectSame(double actual, double expected, const char* text) {
  if (std::isnan(expected))
    EXPECT_TRUE(std::isnan(actual)) << "'" << text << "' gave " << actual;
  else
    EXPECT_EQ(actual, expected) << "'" << text << "'";
}

TEST_P(DoubleRulesTest, ParseDoubleAndDisplayNumberDifferOnSeparatorsAndFiniteness) {
  const DoubleCase& c = GetParam();
  ExpectSame(Client::ParseDouble(c.text, -1.25), c.parseDouble ? *c.parseDouble : -1.25, c.text);
  double number = 0;
  EXPECT_EQ(Client::TryDisplayNumber(c.text, number), c.displayNumber.has_value()) << "'" << c.text << "'";
  if (c.displayNumber) {
    EXPECT_EQ(number, *c.displayNumber) << "'" << c.text << "'";
  }
}

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleRulesTest,
    ::testing::Values(DoubleCase{"97.5", 97.5, 97.5}, DoubleCase{" -0.25 ", -0.25, -0.25},
                      DoubleCase{"+3", 3, 3}, DoubleCase{"1e3", 1000, 1000}, DoubleCase{"2.5E-1", 0.25, 0.25},
                      DoubleCase{".5", 0.5, 0.5}, DoubleCase{"5.", 5, 5}, DoubleCase{"0.1", 0.1, 0.1},
                      DoubleCase{"1,234.5", 1234.5, {}}, DoubleCase{"1,2,3", 123, {}}, DoubleCase{",5", {}, {}},
                      DoubleCase{"1.2,3", {}, {}}, DoubleCase{"NaN", kNaN, {}}, DoubleCase{"nan", kNaN, {}},
                      DoubleCase{"Infinity", kInf, {}}, DoubleCase{"-infinity", -kInf, {}},
                      DoubleCase{"1e400", kInf, {}}, DoubleCase{"-1e400", -kInf, {}}, DoubleCase{"1e-400", 0, 0},
                      DoubleCase{"1e", {}, {}}, DoubleCase{"e5", {}, {}}, DoubleCase{".", {}, {}},
                      DoubleCase{"", {}, {}}, DoubleCase{"1.5.2", {}, {}}, DoubleCase{"1 .5", {}, {}},
                      DoubleCase{"0x1p3", {}, {}}, DoubleCase{"inf", {}, {}}, DoubleCase{"97,50", 9750, {}},
                      DoubleCase{"-", {}, {}}, DoubleCase{"-.", {}, {}}, DoubleCase{"-.5", -0.5, -0.5},
                      DoubleCase{"0.30000000000000004", 0.30000000000000004, 0.30000000000000004},
                      DoubleCase{"1234567.891", 1234567.891, 1234567.891}));

TEST(PerfusionRuleTest, TakesTheOnePositiveOperandInThousandths) {
  struct Case {
    const char* first;
    const char* second;
    std::optional<double> percent;
  };
  const Case cases[] = {{"5000", "", 5.0},   {"", "2500", 2.5},   {"5000", "3000", {}}, {"0", "0", {}},
                        {"", "", {}},        {"4000", "x", {}},   {"x", "4000", {}},    {"-5", "", {}},
                        {"0", "1500", 1.5},  {" 750 ", " ", 0.75}, {"NaN", "", {}}};
  for (const Case& c : cases) {
    double percent = -1;
    EXPECT_EQ(Client::TryAiHrvPiPercent(c.first, c.second, percent), c.percent.has_value())
        << "'" << c.first << "', '" << c.second << "'";
    EXPECT_DOUBLE_EQ(percent, c.percent.value_or(0)) << "'" << c.first << "', '" << c.second << "'";
  }
}

TEST(HasAnyTest, IsTrueForTheFirstEntryThatIsNotBlank) {
  EXPECT_FALSE(Client::HasAny({}));
  EXPECT_FALSE(Client::HasAny({"", " \t", "\xE2\x80\x83", std::string_view{}}));  // U+2003 em space
  EXPECT_TRUE(Client::HasAny({"", " x "}));
  EXPECT_TRUE(Client::HasAny({"\xC2\xA0", "0"}));
}

struct LocaleCase {
  const char* locale;
  const char* text;
  std::optional<std::int32_t> expected;
};

class LocaleIntegerTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleIntegerTest, UsesTheLocaleSignsAndWhiteSpace) {
  const LocaleCase& c = GetParam();
  const relay::LocaleIntegerRule rule(c.locale);
  std::int32_t value = 12345;
  EXPECT_EQ(rule.TryParse(c.text, value), c.expected.has_value()) << c.locale << " '" << c.text << "'";
  if (c.expected) {
    EXPECT_EQ(value, *c.expected) << c.locale << " '" << c.text << "'";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocaleIntegerTest,
    ::testing::Values(LocaleCase{"en_US", "-42", -42}, LocaleCase{"en_US", " +42\t", 42},
                      LocaleCase{"en_US", "\xC2\xA0" "7\xE2\x80\xAF", 7},  // NBSP, narrow NBSP
                      LocaleCase{"en_US", "\xE2\x88\x92" "5", {}},         // U+2212 is not an English minus
                      LocaleCase{"en_US", "1.0", {}}, LocaleCase{"en_US", "1,000", {}},
                      LocaleCase{"en_US", "2147483648", {}}, LocaleCase{"en_US", "-2147483648", -2147483648LL},
                      LocaleCase{"en_US", "- 5", {}}, LocaleCase{"en_US", "--5", {}},
                      LocaleCase{"sv_SE", "\xE2\x88\x92" "5", -5}, LocaleCase{"sv_SE", "-5", -5},
                      LocaleCase{"fa_IR", "\xE2\x80\x8E\xE2\x88\x92" "12", -12},  // LRM U+2212
                      LocaleCase{"ar", "\xD8\x9C-3", -3},                          // ALM hyphen
                      LocaleCase{"ar", "\xD9\xA3", {}},                            // Arabic-Indic three
                      LocaleCase{"he_IL", "\xE2\x80\x8E-8", -8}, LocaleCase{"de_DE", "+0", 0}));

TEST(LocaleIntegerTest, SignsComeFromIcu) {
  EXPECT_EQ(relay::LocaleIntegerRule("sv_SE").minusSign(), "\xE2\x88\x92");
  EXPECT_EQ(relay::LocaleIntegerRule("fa_IR").minusSign(), "\xE2\x88\x92");  // without its LRM
  EXPECT_EQ(relay::LocaleIntegerRule("en_US").plusSign(), "+");
}

TEST(PayloadPreviewTest, IsOneTrimmedLineOfAtMost180Utf16Units) {
  const std::string line300(300, 'a');
  EXPECT_EQ(Client::BuildPayloadPreview(line300), std::string(180, 'a'));
  EXPECT_EQ(Client::BuildPayloadPreview(std::string(180, 'b')), std::string(180, 'b'));
  EXPECT_EQ(Client::BuildPayloadPreview(" \t\r\n "), "");
  EXPECT_EQ(Client::BuildPayloadPreview(""), "");
  EXPECT_EQ(Client::BuildPayloadPreview("\r\n{\"a\":\r\n1}  \n"), "{\"a\":  1}");
  EXPECT_EQ(Client::BuildPayloadPreview("x  y"), "x  y");
  // Two-byte characters count once, astral ones twice; a pair is never cut in half.
  const std::string eAcute = "\xC3\xA9";
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += eAcute;
  EXPECT_EQ(Client::BuildPayloadPreview(accents).size(), 180 * eAcute.size());
  const std::string emoji = "\xF0\x9F\x98\x80";
  EXPECT_EQ(Client::BuildPayloadPreview(std::string(179, 'c') + emoji), std::string(179, 'c'));
  EXPECT_EQ(Client::BuildPayloadPreview(std::string(178, 'c') + emoji + "z"), std::string(178, 'c') + emoji);
}

}  // namespace
}  // namespace vantrel
