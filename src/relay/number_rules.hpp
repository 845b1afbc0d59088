#pragma once
// Locale-independent number rules for relay member texts. They never throw; false means "no
// value". Surrounding white space is the narrow set a number parser skips (tab, LF, VT, FF,
// CR, space); digits are ASCII.
#include <cstdint>
#include <string_view>

namespace vantrel::relay {

// Optional surrounding white space, an optional leading "+" or "-", digits; nothing else.
// Fails outside [min, max].
bool TryParseInvariantInteger(std::string_view text, std::int64_t min, std::int64_t max, std::int64_t& out);

// Optional surrounding white space and leading sign, digits with an optional "." fraction and
// exponent; "NaN" and "Infinity" (any letter case) also parse. With `allowGroupSeparators`,
// "," may follow any digit of the integral part. Out-of-range magnitudes become infinity or 0.
bool TryParseInvariantDouble(std::string_view text, bool allowGroupSeparators, double& out);

// The display-number rule: TryParseInvariantDouble without group separators, finite only.
bool TryParseDisplayNumber(std::string_view text, double& out);

}  // namespace vantrel::relay
