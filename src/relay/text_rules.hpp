#pragma once
// Text tests shared by the message rules, on UTF-8 text. The blank test, the trim and the
// case comparison are the engine's (vorn/core/plain_text.hpp): "white space" is Unicode's
// White_Space set; the number rules trim ASCII white space only.
#include <string>
#include <string_view>

#include "vorn/core/plain_text.hpp"

namespace vantrel::relay {

using vorn::EqualsIgnoringAsciiCase;
using vorn::IsBlank;
using vorn::TrimWhiteSpace;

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
