#pragma once
// Numbers written as the instruments show them (culture-independent), into a buffer of the
// caller's, so a text that is rebuilt every frame costs no allocation.
#include <array>
#include <cstdint>
#include <string_view>

namespace vantrel::pico {

class NumberText {
 public:
  // A fixed number of decimals ("F0", "F2").
  std::string_view Fixed(double value, int decimals);
  // Up to three decimals, trailing zeros and a bare point dropped ("0.###").
  std::string_view UpToThreeDecimals(double value);
  std::string_view Integer(std::int64_t value);

 private:
  std::array<char, 48> buffer_{};
};

}  // namespace vantrel::pico
