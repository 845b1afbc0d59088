#include "relay/text_rules.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "relay/utf8_text.hpp"

namespace vantrel::relay {

void AssignPreviewSource(std::string_view payload, std::string& out) {
  const std::string_view trimmed = TrimWhiteSpace(payload);
  out.assign(trimmed.data(), std::min(trimmed.size(), kPreviewLength * 4));
}

void AssignPayloadPreview(std::string_view payload, std::string& out) {
  // Line breaks are white space, so trimming first and replacing them after is the same as
  // replacing them first.
  AssignPreviewFromSource(TrimWhiteSpace(payload), out);
}

void AssignPreviewFromSource(std::string_view trimmed, std::string& out) {
  out.clear();
  std::size_t units = 0;
  std::size_t pos = 0;
  // Eight bytes at a time while they are all ASCII: one UTF-16 unit each.
  while (pos + 8 <= trimmed.size() && units + 8 <= kPreviewLength) {
    std::uint64_t word;
    std::memcpy(&word, trimmed.data() + pos, 8);
    if (word & 0x8080808080808080ULL) break;
    pos += 8;
    units += 8;
  }
  while (pos < trimmed.size()) {
    if (static_cast<unsigned char>(trimmed[pos]) < 0x80) {
      if (units == kPreviewLength) break;
      ++units;
      ++pos;
      continue;
    }
    const vorn::Utf8CodePoint d = vorn::DecodeUtf8(trimmed, pos);
    const std::size_t width = d.codePoint >= 0x10000 ? 2 : 1;
    if (units + width > kPreviewLength) break;
    units += width;
    pos += d.length;
  }
  out.assign(trimmed.data(), pos);
  ReplaceInvalidUtf8(out);  // a preview is text, whatever the message held
  // Line breaks are rare; look for them with memchr rather than byte by byte.
  for (const char lineBreak : {'\r', '\n'}) {
    for (char* at = out.data(); (at = static_cast<char*>(std::memchr(at, lineBreak, out.data() + out.size() - at)));)
      *at++ = ' ';
  }
}

}  // namespace vantrel::relay
