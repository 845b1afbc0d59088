#include "interaction/layout_text.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace vantrel::pico {
namespace {

using vorn::Vector3;

struct TextCase {
  std::string text;
  std::optional<Vector3> loads;  // absent: the text is turned away
};

class LayoutTextRead : public ::testing::TestWithParam<TextCase> {};

TEST_P(LayoutTextRead, AcceptsExactlyWellFormedValidOffsets) {
  const TextCase& c = GetParam();
  Vector3 offset(7);
  EXPECT_EQ(ParseLayoutText(c.text, offset), c.loads.has_value());
  EXPECT_EQ(offset, c.loads.value_or(Vector3(0)));  // zero whenever it fails
}

const float kInfinity = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Texts, LayoutTextRead,
    ::testing::Values(TextCase{"1|0.25|-1.5|2", Vector3(0.25f, -1.5f, 2)},
                      TextCase{"1|0.25|-1.5", std::nullopt},       // three pieces
                      TextCase{"2|0|0|0", std::nullopt},           // another format version
                      TextCase{"1|a|0|0", std::nullopt},           // not a number
                      TextCase{"1|0|0|0|", std::nullopt},          // five pieces
                      TextCase{" 1|0|0|0", std::nullopt},          // the version piece is exact
                      TextCase{"1 |0|0|0", std::nullopt},
                      TextCase{"1| 0.5 |0|0", Vector3(0.5f, 0, 0)},  // white space around numbers
                      TextCase{"1|\t-2\r\n|0|0", Vector3(-2, 0, 0)},
                      TextCase{"1|30|0|0", Vector3(30, 0, 0)},     // squared length exactly 900
                      TextCase{"1|0|-30|0", Vector3(0, -30, 0)},
                      TextCase{"1|30.01|0|0", std::nullopt},       // beyond 30 m
                      TextCase{"1|20|20|20", std::nullopt},        // each small, together too far
                      TextCase{"1|NaN|0|0", std::nullopt},
                      TextCase{"1|Infinity|0|0", std::nullopt},
                      TextCase{"1|inf|0|0", std::nullopt},
                      TextCase{"1|1E+39|0|0", std::nullopt},       // beyond float: infinite
                      TextCase{"1|1E-05|+2|-.5", Vector3(1e-5f, 2, -0.5f)},
                      TextCase{"1|5.|1e1|2.5E-1", Vector3(5, 10, 0.25f)},
                      TextCase{"1|1e-60|0|0", Vector3(0, 0, 0)},   // below float: zero
                      TextCase{"1||0|0", std::nullopt},            // empty piece
                      TextCase{"1| |0|0", std::nullopt},
                      TextCase{"1|--1|0|0", std::nullopt},
                      TextCase{"1|+-1|0|0", std::nullopt},
                      TextCase{"1|1e|0|0", std::nullopt},
                      TextCase{"1|0x10|0|0", std::nullopt},        // no hexadecimal
                      TextCase{"1|1,5|0|0", std::nullopt},         // "." is the only decimal point
                      TextCase{"1|1 5|0|0", std::nullopt},
                      TextCase{"", std::nullopt}));

struct NumberCase {
  float value;
  std::string text;
};

class LayoutTextNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(LayoutTextNumber, IsTheShortRoundTripNotation) {
  EXPECT_EQ(RoundTripText(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Numbers, LayoutTextNumber,
                         ::testing::Values(NumberCase{0.25f, "0.25"}, NumberCase{-1.5f, "-1.5"}, NumberCase{2, "2"},
                                           NumberCase{30, "30"}, NumberCase{0, "0"}, NumberCase{-0.0f, "0"},
                                           NumberCase{0.1f, "0.1"}, NumberCase{1.0f / 3, "0.333333343"},
                                           NumberCase{-12.34567f, "-12.34567"},
                                           // 7 digits would read back as 1: 9 are needed
                                           NumberCase{std::nextafter(1.0f, 2.0f), "1.00000012"},
                                           NumberCase{0.0001f, "0.0001"}, NumberCase{1e-5f, "1E-05"},
                                           NumberCase{-2.5e-7f, "-2.5E-07"}, NumberCase{12345678, "12345678"},
                                           NumberCase{123456792, "123456792"}));

TEST(LayoutText, SavedOffsetIsVersionOneAndThreeNumbers) {
  EXPECT_EQ(FormatLayoutText(Vector3(0.25f, -1.5f, 2)), "1|0.25|-1.5|2");
}

TEST(LayoutText, EveryValidOffsetReadsBackBitForBit) {
  // A spread over the valid range and its smallest magnitudes, subnormals included.
  std::uint32_t state = 12345;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state;
  };
  int checked = 0;
  while (checked < 20000) {
    const std::uint32_t bits = next() & 0xBFFFFFFFu;  // exponent below 2: magnitudes under 2, down to subnormals
    float value;
    std::memcpy(&value, &bits, sizeof value);
    const float scaled = (next() & 1) ? value * 16 : value;  // and up to 32
    const Vector3 offset(scaled, -scaled / 3, scaled * 0.5f);
    if (!LayoutValid(offset)) continue;
    ++checked;
    Vector3 back(0);
    ASSERT_TRUE(ParseLayoutText(FormatLayoutText(offset), back)) << FormatLayoutText(offset);
    ASSERT_EQ(back, offset) << FormatLayoutText(offset);
  }
}

TEST(LayoutText, NonFiniteOrFarOffsetsAreNotValid) {
  EXPECT_TRUE(LayoutValid(Vector3(30, 0, 0)));
  EXPECT_FALSE(LayoutValid(Vector3(30.01f, 0, 0)));
  EXPECT_FALSE(LayoutValid(Vector3(0, std::nanf(""), 0)));
  EXPECT_FALSE(LayoutValid(Vector3(0, 0, -kInfinity)));
  EXPECT_FALSE(LayoutValid(Vector3(3e38f, 3e38f, 0)));  // the squared length overflows
}

}  // namespace
}  // namespace vantrel::pico
