#include "logic/two_decimals.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(TwoDecimalsTest, RoundsTheSevenDigitValueHalvesAwayFromZero) {
  struct Case {
    float value;
    const char* text;
  };
  for (const Case& c : {Case{0.53f, "0.53"}, Case{0.5f, "0.50"}, Case{1, "1.00"}, Case{0, "0.00"},
                        // Exact halves (a printf-style formatter gives 0.12 and 0.62 here).
                        Case{0.125f, "0.13"}, Case{0.625f, "0.63"},
                        // Just below a half as a float, a half at seven digits.
                        Case{0.005f, "0.01"}, Case{0.285f, "0.29"}, Case{0.995f, "1.00"},
                        // Below a half even at seven digits.
                        Case{0.2849999f, "0.28"}, Case{0.004999f, "0.00"},
                        // A tiny negative does not show a sign.
                        Case{-0.001f, "0.00"}, Case{-0.125f, "-0.13"},
                        Case{12.345678f, "12.35"}, Case{1234.565f, "1234.57"}, Case{1e-9f, "0.00"}}) {
    EXPECT_EQ(fmt::format("{}", TwoDecimals{c.value}), c.text) << c.value;
  }
}

}  // namespace
}  // namespace vantrel
