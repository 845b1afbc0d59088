#include "relay/utf8_text.hpp"

#include <simdjson.h>

namespace vantrel::relay {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid sequence at `pos`, or 0 with `invalid` set to the length of the
// maximal subpart that stands for one U+FFFD.
std::size_t SequenceAt(std::string_view text, std::size_t pos, std::size_t& invalid) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;  // the range of the second byte; later ones are 80..BF
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    invalid = 1;
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const bool inRange = pos + i < text.size() && byte(pos + i) >= (i == 1 ? low : 0x80) &&
                         byte(pos + i) <= (i == 1 ? high : 0xBF);
    if (!inRange) {
      invalid = i;
      return 0;
    }
  }
  return length;
}

}  // namespace

std::size_t FirstInvalidUtf8(std::string_view text) {
  if (simdjson::validate_utf8(text.data(), text.size())) return std::string_view::npos;
  std::size_t invalid = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = SequenceAt(text, pos, invalid);
    if (length == 0) return pos;
    pos += length;
  }
  return std::string_view::npos;
}

std::string ValidUtf8(std::string_view text) {
  std::size_t pos = FirstInvalidUtf8(text);
  if (pos == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, pos));
  while (pos < text.size()) {
    std::size_t invalid = 0;
    if (const std::size_t length = SequenceAt(text, pos, invalid)) {
      out.append(text.substr(pos, length));
      pos += length;
    } else {
      out.append(kReplacement);
      pos += invalid;
    }
  }
  return out;
}

void ReplaceInvalidUtf8(std::string& text) {
  if (FirstInvalidUtf8(text) != std::string_view::npos) text = ValidUtf8(text);
}

}  // namespace vantrel::relay
