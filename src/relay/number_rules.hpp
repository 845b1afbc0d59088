#pragma once
// Locale-independent number rules for relay member texts. They never throw; false means "no
// value". Surrounding white space is the narrow set a number parser skips (tab, LF, VT, FF,
// CR, space); digits are ASCII.
#include <cstdint>
#include <string_view>

namespace vantrel::relay {

bool TryParseInvariantIntegerSlow(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& out);
bool TryParseInvariantDoubleSlow(std::string_view text, bool allowGroupSeparators, double& out);

// The common shapes ("2311", "612.3") are converted inline: a message carries dozens.
namespace detail {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Clinger's fast path: a decimal of at most 15 digits converts exactly with one division by
// a power of ten, since both operands are exact doubles. Digits and a point only.
inline bool TryFastDecimal(std::string_view text, double& out) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* p = text.data();
  const char* const end = p + text.size();
  std::uint64_t mantissa = 0;
  const char* const integral = p;
  while (p < end && IsDigit(*p)) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p++ - '0');
  std::size_t digits = static_cast<std::size_t>(p - integral);
  std::size_t fractionDigits = 0;
  if (p < end && *p == '.') {
    const char* const fraction = ++p;
    while (p < end && IsDigit(*p)) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p++ - '0');
    fractionDigits = static_cast<std::size_t>(p - fraction);
    digits += fractionDigits;
  }
  // At most 15 digits in all (leading zeros too), so the mantissa stays below 10^15.
  if (p != end || digits == 0 || digits > 15) return false;
  out = static_cast<double>(mantissa) / kPowers[fractionDigits];
  return true;
}

}  // namespace detail

// Optional surrounding white space, an optional leading "+" or "-", digits; nothing else.
// Fails outside [min, max].
inline bool TryParseInvariantInteger(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& out) {
  const bool negative = !text.empty() && text.front() == '-';
  const std::string_view digits = negative ? text.substr(1) : text;
  if (!digits.empty() && digits.size() <= 18) {  // plain digits this short cannot overflow
    std::int64_t value = 0;
    std::size_t i = 0;
    for (; i < digits.size() && detail::IsDigit(digits[i]); ++i) value = value * 10 + (digits[i] - '0');
    if (i == digits.size()) {
      if (negative) value = -value;
      if (value < min || value > max) return false;
      out = value;
      return true;
    }
  }
  return TryParseInvariantIntegerSlow(text, min, max, out);
}

// Optional surrounding white space and leading sign, digits with an optional "." fraction and
// exponent; "NaN" and "Infinity" (any letter case) also parse. With `allowGroupSeparators`,
// "," may follow any digit of the integral part. Out-of-range magnitudes become infinity or 0.
inline bool TryParseInvariantDouble(std::string_view text, bool allowGroupSeparators, double& out) {
  if (!text.empty() && text.front() != '.' && text.back() != '.' &&
      detail::TryFastDecimal(text.front() == '-' ? text.substr(1) : text, out)) {
    if (text.front() == '-') out = -out;
    return true;
  }
  return TryParseInvariantDoubleSlow(text, allowGroupSeparators, out);
}

// The display-number rule: TryParseInvariantDouble without group separators, finite only.
bool TryParseDisplayNumber(std::string_view text, double& out);

}  // namespace vantrel::relay
