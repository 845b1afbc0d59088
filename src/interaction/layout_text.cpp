#include "interaction/layout_text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cctype>
#include <cmath>

#include "vorn/core/plain_text.hpp"

namespace vantrel::pico {
namespace {

// General notation as printf's %G writes it, without depending on the locale.
std::string General(float value, int digits) {
  std::array<char, 32> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, digits);
  std::string text(buffer.data(), result.ptr);
  std::replace(text.begin(), text.end(), 'e', 'E');
  return text;
}

bool ReadsBackAs(const std::string& text, float value) {
  float back = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
  return result.ec == std::errc() && back == value;
}

bool ParseNumber(std::string_view text, float& out) {
  text = vorn::TrimAsciiWhiteSpace(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // from_chars would take a second sign, "inf" and "nan"; a number starts with a digit or ".".
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.')) return false;
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, out, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond float's range: too small reads as zero (or a subnormal), too large as infinity,
    // which the validity rule then turns away.
    double wide = 0;
    result = std::from_chars(text.data(), end, wide, std::chars_format::general);
    out = static_cast<float>(wide);
  }
  if (result.ec != std::errc() || result.ptr != end) return false;
  if (negative) out = -out;
  return true;
}

}  // namespace

std::string RoundTripText(float value) {
  value += 0.0f;  // -0 is written as 0
  std::string text = General(value, 7);
  if (!ReadsBackAs(text, value)) text = General(value, 9);
  return text;
}

bool LayoutValid(const vorn::Vector3& offset) {
  return std::isfinite(offset.x) && std::isfinite(offset.y) && std::isfinite(offset.z) &&
         vorn::math::Dot(offset, offset) <= 900.0f;
}

std::string FormatLayoutText(const vorn::Vector3& offset) {
  return "1|" + RoundTripText(offset.x) + "|" + RoundTripText(offset.y) + "|" + RoundTripText(offset.z);
}

bool ParseLayoutText(std::string_view text, vorn::Vector3& offset) {
  offset = vorn::Vector3(0);
  std::array<std::string_view, 4> pieces;
  size_t count = 0;
  for (size_t start = 0;; ++count) {
    const size_t bar = text.find('|', start);
    if (count < pieces.size()) pieces[count] = text.substr(start, bar == std::string_view::npos ? bar : bar - start);
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  if (count + 1 != pieces.size() || pieces[0] != "1") return false;
  vorn::Vector3 parsed;
  for (int axis = 0; axis < 3; ++axis)
    if (!ParseNumber(pieces[static_cast<size_t>(axis) + 1], parsed[axis])) return false;
  if (!LayoutValid(parsed)) return false;
  offset = parsed;
  return true;
}

}  // namespace vantrel::pico
