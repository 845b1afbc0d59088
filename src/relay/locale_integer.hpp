#pragma once
// The locale integer rule: a 32-bit integer written with the sign symbols and white space of a
// locale (taken from ICU), with ASCII digits and the range of the invariant rule.
//   - Sign symbols are the locale's plus and minus signs without their bidi marks; a locale
//     whose minus is a typographic dash (U+2212 and kin) also takes the ASCII hyphen, since
//     that is what devices actually send.
//   - White space around the number is Unicode white space plus the bidi marks (LRM, RLM, ALM)
//     that right-to-left locales put around numbers and into their sign symbols.
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::relay {

class LocaleIntegerRule {
 public:
  // An ICU locale id ("sv_SE", "ar"); empty means ICU's default locale.
  explicit LocaleIntegerRule(std::string_view localeId = {});

  // The rule of the process's current locale, read from ICU once.
  static const LocaleIntegerRule& Current();

  bool TryParse(std::string_view text, std::int32_t& out) const;

  const std::string& minusSign() const { return minusSign_; }
  const std::string& plusSign() const { return plusSign_; }

 private:
  std::string minusSign_;  // UTF-8
  std::string plusSign_;
  bool acceptsHyphenMinus_ = false;
};

}  // namespace vantrel::relay
