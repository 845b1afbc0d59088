#pragma once
// Small tests and trims on UTF-8 text that every layer uses. "White space" is Unicode's
// White_Space set: what "blank" and "trimmed" mean for the system's texts. "ASCII white space"
// is the narrower set number parsing allows around a number: space, tab, line feed, vertical
// tab, form feed and carriage return. Case comparisons fold ASCII letters only; every other
// byte compares exactly.
#include <cstddef>
#include <string_view>

namespace vorn {

// One code point of UTF-8 text; a malformed byte reads as U+FFFD of length 1, so a walk over
// any bytes moves on.
struct Utf8CodePoint {
  char32_t codePoint;
  std::size_t length;  // bytes
};
Utf8CodePoint DecodeUtf8(std::string_view text, std::size_t position);

bool IsWhiteSpace(char32_t codePoint);
inline bool IsAsciiWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimWhiteSpace(std::string_view text);
std::string_view TrimAsciiWhiteSpace(std::string_view text);

bool IsBlankSlow(std::string_view text);
// Empty or only white space. Inline, because most texts tested are empty or start with a
// character that is plainly not white space.
inline bool IsBlank(std::string_view text) {
  if (text.empty()) return true;
  const auto first = static_cast<unsigned char>(text.front());
  if (first < 0x80 && !IsAsciiWhiteSpace(static_cast<char>(first))) return false;
  return IsBlankSlow(text);
}

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}
inline bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}
bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view part);

}  // namespace vorn
