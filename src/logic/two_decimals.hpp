#pragma once
// A float shown with exactly two decimals the way a "0.00" format shows a single-precision
// value: first rounded to the type's 7 significant digits, then halves away from zero, always
// with a point as the separator. fmt::format("{}", TwoDecimals{0.285f}) is "0.29", although the
// float itself lies just below 0.285.
#include <cmath>
#include <cstdint>
#include <cstdlib>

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
    if (!std::isfinite(v.value) || std::fabs(v.value) >= 1e12f) return fmt::format_to(ctx.out(), "{:.2f}", v.value);
    // Seven significant digits as an integer and a power of ten: |value| = digits * 10^(exponent - 6).
    char text[32];
    const auto end = fmt::format_to_n(text, sizeof text - 1, "{:.6e}", std::fabs(v.value)).out;
    *end = '\0';
    std::int64_t digits = 0;
    const char* c = text;
    for (; *c != 'e'; ++c)
      if (*c != '.') digits = digits * 10 + (*c - '0');
    const int shift = std::atoi(c + 1) - 4;  // hundredths = digits * 10^shift
    std::int64_t hundredths = 0;
    if (shift >= 0) {
      hundredths = digits;
      for (int i = 0; i < shift; ++i) hundredths *= 10;
    } else if (shift >= -7) {
      std::int64_t unit = 1;
      for (int i = 0; i < -shift; ++i) unit *= 10;
      hundredths = digits / unit + (digits % unit * 2 >= unit ? 1 : 0);
    }
    const bool negative = v.value < 0 && hundredths != 0;
    return fmt::format_to(ctx.out(), "{}{}.{:02}", negative ? "-" : "", hundredths / 100, hundredths % 100);
  }
};
