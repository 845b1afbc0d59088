#pragma once
// Text tests shared by the message rules, on UTF-8 text. "White space" here is Unicode's
// White_Space set, the one a blank test and a trim use; the number rules use their own
// narrower set (number_rules.hpp).
#include <string>
#include <string_view>

namespace vantrel::relay {

// Empty or only white space.
bool IsBlank(std::string_view text);
std::string_view TrimWhiteSpace(std::string_view text);

// The one-line preview of a message: CR and LF become spaces, surrounding white space goes, and
// at most kPreviewLength UTF-16 code units stay (a surrogate pair is never split). Writes into
// `out` so that a long-lived preview keeps its capacity.
inline constexpr std::size_t kPreviewLength = 180;
void AssignPayloadPreview(std::string_view payload, std::string& out);

}  // namespace vantrel::relay
