#include "relay/number_rules.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "relay/text_rules.hpp"

namespace vantrel::relay {
namespace {

using detail::IsDigit;

// The shape of an unsigned decimal number after its sign, checked before conversion.
struct DecimalShape {
  bool valid = false;
  bool hasGroupSeparators = false;
  int decimalMagnitude = 0;  // rough power of ten, only to tell overflow from underflow
};

DecimalShape CheckDecimal(std::string_view body, bool allowGroupSeparators) {
  DecimalShape shape;
  std::size_t i = 0;
  int integralSignificant = 0;
  bool seenNonZero = false;
  int leadingFractionZeros = 0;
  std::size_t digits = 0;
  for (; i < body.size(); ++i) {
    const char c = body[i];
    if (IsDigit(c)) {
      ++digits;
      if (c != '0') seenNonZero = true;
      if (seenNonZero) ++integralSignificant;
    } else if (c == ',' && allowGroupSeparators && digits > 0) {
      shape.hasGroupSeparators = true;
    } else {
      break;
    }
  }
  if (i < body.size() && body[i] == '.') {
    for (++i; i < body.size() && IsDigit(body[i]); ++i) {
      ++digits;
      if (!seenNonZero && body[i] == '0') ++leadingFractionZeros;
      if (body[i] != '0') seenNonZero = true;
    }
  }
  if (digits == 0) return shape;
  long long exponent = 0;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) negative = body[i++] == '-';
    if (i >= body.size() || !IsDigit(body[i])) return shape;
    for (; i < body.size() && IsDigit(body[i]); ++i)
      if (exponent < 100000) exponent = exponent * 10 + (body[i] - '0');
    if (negative) exponent = -exponent;
  }
  if (i != body.size()) return shape;
  shape.valid = true;
  shape.decimalMagnitude =
      static_cast<int>((integralSignificant > 0 ? integralSignificant : -leadingFractionZeros) + exponent);
  return shape;
}

}  // namespace

bool TryParseInvariantIntegerSlow(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& out) {
  text = vorn::TrimAsciiWhiteSpace(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  for (const char c : text)
    if (!IsDigit(c)) return false;
  // Nineteen significant digits always fit an unsigned 64-bit value; more never fit 64 bits.
  const std::size_t firstSignificant = std::min(text.find_first_not_of('0'), text.size());
  if (text.size() - firstSignificant > 19) return false;
  std::uint64_t magnitude = 0;
  for (std::size_t i = firstSignificant; i < text.size(); ++i) magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
  if (magnitude > kLimit) return false;
  std::int64_t value;
  if (negative)
    value = magnitude == kLimit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
  else if (magnitude >= kLimit)
    return false;
  else
    value = static_cast<std::int64_t>(magnitude);
  if (value < min || value > max) return false;
  out = value;
  return true;
}

bool TryParseInvariantDoubleSlow(std::string_view text, bool allowGroupSeparators, double& out) {
  text = vorn::TrimAsciiWhiteSpace(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (EqualsIgnoringAsciiCase(text, "infinity")) {
    out = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  if (EqualsIgnoringAsciiCase(text, "nan")) {
    out = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  const DecimalShape shape = CheckDecimal(text, allowGroupSeparators);
  if (!shape.valid) return false;
  if (double fast = 0; !shape.hasGroupSeparators && detail::TryFastDecimal(text, fast)) {
    out = negative ? -fast : fast;
    return true;
  }

  // from_chars wants no group separators and no leading '+'; the sign was taken off above.
  std::string withoutSeparators;
  std::string_view digits = text;
  if (shape.hasGroupSeparators) {
    withoutSeparators.reserve(text.size());
    for (const char c : text)
      if (c != ',') withoutSeparators.push_back(c);
    digits = withoutSeparators;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc::result_out_of_range)
    value = shape.decimalMagnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  else if (ec != std::errc() || end != digits.data() + digits.size())
    return false;
  out = negative ? -value : value;
  return true;
}

bool TryParseDisplayNumber(std::string_view text, double& out) {
  double value = 0;
  if (!TryParseInvariantDouble(text, false, value) || !std::isfinite(value)) return false;
  out = value;
  return true;
}

}  // namespace vantrel::relay
