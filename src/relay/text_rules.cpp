#include "relay/text_rules.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "relay/utf8_text.hpp"

namespace vantrel::relay {
namespace {

struct Decoded {
  char32_t codePoint;
  std::size_t length;  // bytes
};

// One code point at `pos`; a malformed byte reads as U+FFFD of length 1, so nothing stalls.
Decoded DecodeAt(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || pos + length > text.size()) return {0xFFFD, 1};
  char32_t cp = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  return {cp, length};
}

bool IsWhiteSpaceCodePoint(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Start of the code point that ends just before `end` (for trimming from the back).
std::size_t PreviousCodePointStart(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return DecodeAt(text, start).length == end - start ? start : end - 1;
}

bool IsAsciiWhite(unsigned char b) { return b == 0x20 || (b >= 0x09 && b <= 0x0D); }

}  // namespace

std::string_view TrimWhiteSpace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto b = static_cast<unsigned char>(text[begin]);
    if (b < 0x80) {  // the common case needs no decoding
      if (!IsAsciiWhite(b)) break;
      ++begin;
      continue;
    }
    const Decoded d = DecodeAt(text, begin);
    if (!IsWhiteSpaceCodePoint(d.codePoint)) break;
    begin += d.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const auto b = static_cast<unsigned char>(text[end - 1]);
    if (b < 0x80) {
      if (!IsAsciiWhite(b)) break;
      --end;
      continue;
    }
    const std::size_t start = PreviousCodePointStart(text, end);
    if (!IsWhiteSpaceCodePoint(DecodeAt(text, start).codePoint)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool IsBlankSlow(std::string_view text) { return TrimWhiteSpace(text).empty(); }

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
    const Decoded d = DecodeAt(trimmed, pos);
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
