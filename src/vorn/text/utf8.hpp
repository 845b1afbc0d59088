#pragma once
// Reads UTF-8 one code point at a time; a malformed sequence reads as U+FFFD and is skipped
// byte by byte, so no text can stall the reader.
#include <cstddef>
#include <string_view>

namespace vorn::utf8 {

char32_t Next(std::string_view text, std::size_t& position);

}  // namespace vorn::utf8
