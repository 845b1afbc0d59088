#pragma once
// A float shown with exactly two decimals, halves rounded away from zero, always with a point
// as the separator: fmt::format("{}", TwoDecimals{0.125f}) is "0.13".
#include <cmath>

#include <fmt/format.h>

namespace vantrel {

struct TwoDecimals {
  float value;
};

}  // namespace vantrel

template <>
struct fmt::formatter<vantrel::TwoDecimals> {
  constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
  template <class Context>
  auto format(vantrel::TwoDecimals v, Context& ctx) const {
    // A float times 100 is exact in double, so the rounding sees the true halves; adding 0
    // turns a negative zero into "0.00".
    const double hundredths = std::round(static_cast<double>(v.value) * 100.0) + 0.0;
    return fmt::format_to(ctx.out(), "{:.2f}", hundredths / 100.0);
  }
};
