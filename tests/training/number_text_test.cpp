// The instruments' number texts read as fmt writes them, whichever way they are made.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "training/number_text.hpp"

namespace vantrel::pico {
namespace {

// Whole numbers take a path of their own; both paths must give fmt's "{:.Nf}" text.
TEST(NumberText, FixedReadsAsFmtWritesIt) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  for (const double value : {0.0, -0.0, 0.5, 1.5, 2.5, -0.5, -0.4, -1.5, 0.49999999999999994, 72.5, 72.49, 1999.999,
                             -273.15, 1e15 - 0.5, 1e15 + 2, 4503599627370495.5, 1e20, kInfinity, -kInfinity,
                             std::nan("")})
    for (const int decimals : {0, 2}) {
      NumberText text;
      EXPECT_EQ(text.Fixed(value, decimals), fmt::format("{:.{}f}", value, decimals)) << value << " F" << decimals;
    }
}

}  // namespace
}  // namespace vantrel::pico
