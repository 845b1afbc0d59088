#include "training/number_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vantrel::pico {

std::string_view NumberText::Fixed(double value, int decimals) {
  // Whole numbers, which a trace's label writes every frame, without the general formatter:
  // the same text (ties to even, "-0" for a negative that rounds to zero).
  if (decimals == 0 && std::isfinite(value) && std::fabs(value) < 1e15) {
    const double whole = std::nearbyint(value);
    if (whole == 0 && std::signbit(value)) return "-0";
    const auto end = std::to_chars(buffer_.data(), buffer_.data() + buffer_.size(), static_cast<std::int64_t>(whole));
    return {buffer_.data(), static_cast<std::size_t>(end.ptr - buffer_.data())};
  }
  const auto end = fmt::format_to_n(buffer_.data(), buffer_.size(), "{:.{}f}", value, decimals);
  return {buffer_.data(), std::min(end.size, buffer_.size())};
}

std::string_view NumberText::UpToThreeDecimals(double value) {
  std::string_view text = Fixed(value, 3);
  if (text.find('.') == std::string_view::npos) return text;  // too large for decimals, or not finite
  while (text.ends_with('0')) text.remove_suffix(1);
  if (text.ends_with('.')) text.remove_suffix(1);
  if (text == "-0") text = "0";
  return text;
}

std::string_view NumberText::Integer(std::int64_t value) {
  const auto end = fmt::format_to_n(buffer_.data(), buffer_.size(), "{}", value);
  return {buffer_.data(), end.size};
}

}  // namespace vantrel::pico
