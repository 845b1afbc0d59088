#pragma once
// Text tests shared by the message rules, on UTF-8 text. "White space" here is Unicode's
// White_Space set, the one a blank test and a trim use; the number rules use their own
// narrower set (number_rules.hpp).
#include <string>
#include <string_view>

namespace vantrel::relay {

bool IsBlankSlow(std::string_view text);
// Empty or only white space. Inline, because most member texts are empty or start with a digit.
inline bool IsBlank(std::string_view text) {
  if (text.empty()) return true;
  const auto first = static_cast<unsigned char>(text.front());
  if (first < 0x80 && first != 0x20 && (first < 0x09 || first > 0x0D)) return false;
  return IsBlankSlow(text);
}
std::string_view TrimWhiteSpace(std::string_view text);

// ASCII letters compared without case, every other byte exactly (status words, "NaN", schemes).
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Status words and serials usually repeat from one message to the next: comparing costs less
// than assigning.
inline void AssignIfChanged(std::string& target, std::string_view text) {
  if (target != text) target = text;
}

// The one-line preview of a message: CR and LF become spaces, surrounding white space goes, and
// at most kPreviewLength UTF-16 code units stay (a surrogate pair is never split). Writes into
// `out` so that a long-lived preview keeps its capacity.
inline constexpr std::size_t kPreviewLength = 180;
void AssignPayloadPreview(std::string_view payload, std::string& out);

// The same in two halves, so a hot path can keep the cheap half and leave the rest to the
// reader: the trimmed payload cut to a length that surely holds the preview (4 bytes per
// unit), and the preview of such a cut.
void AssignPreviewSource(std::string_view payload, std::string& out);
void AssignPreviewFromSource(std::string_view source, std::string& out);

}  // namespace vantrel::relay
