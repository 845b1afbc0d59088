#include "training/number_text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::pico {

std::string_view NumberText::Fixed(double value, int decimals) {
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
