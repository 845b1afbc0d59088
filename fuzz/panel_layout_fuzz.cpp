// Stored panel offsets come from a preference file anyone can edit: reading one must never
// crash, and whatever it accepts must be a valid offset that writes back to text reading the
// same offset again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "interaction/layout_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::pico;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vorn::Vector3 offset;
  if (!ParseLayoutText(text, offset)) {
    if (offset != vorn::Vector3(0)) std::abort();
    return 0;
  }
  if (!LayoutValid(offset)) std::abort();
  vorn::Vector3 again;
  if (!ParseLayoutText(FormatLayoutText(offset), again) || again != offset) std::abort();
  return 0;
}
