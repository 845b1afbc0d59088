#include "relay/locale_integer.hpp"

#include <limits>
#include <string>

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "relay/number_rules.hpp"

namespace vantrel::relay {
namespace {

bool IsBidiMark(UChar32 c) { return c == 0x200E || c == 0x200F || c == 0x061C; }
bool IsSkippable(UChar32 c) { return IsBidiMark(c) || u_isUWhiteSpace(c); }

// Dashes that locales use as their minus sign in place of the ASCII hyphen.
bool IsTypographicMinus(const icu::UnicodeString& sign) {
  if (sign.length() != 1) return false;
  const UChar c = sign.charAt(0);
  return c == 0x2212 || c == 0x2012 || c == 0x207B || c == 0x208B || c == 0x2796 || c == 0xFE63 || c == 0xFF0D;
}

icu::UnicodeString WithoutBidiMarks(const icu::UnicodeString& text) {
  icu::UnicodeString out;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
    if (!IsBidiMark(text.char32At(i))) out.append(text.char32At(i));
  return out;
}

std::string ToUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Skips skippable code points from the front (or the back) of `text`.
std::string_view SkipFront(std::string_view text) {
  // A number usually starts with a digit: no need to ask ICU about it.
  if (!text.empty() && text.front() >= '0' && text.front() <= '9') return text;
  int32_t i = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  while (i < length) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || !IsSkippable(c)) return text.substr(static_cast<std::size_t>(start));
  }
  return {};
}

std::string_view SkipBack(std::string_view text) {
  if (!text.empty() && text.back() >= '0' && text.back() <= '9') return text;
  auto i = static_cast<int32_t>(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  while (i > 0) {
    const int32_t end = i;
    UChar32 c;
    U8_PREV(bytes, 0, i, c);
    if (c < 0 || !IsSkippable(c)) return text.substr(0, static_cast<std::size_t>(end));
  }
  return {};
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return !prefix.empty() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

LocaleIntegerRule::LocaleIntegerRule(std::string_view localeId) {
  const icu::Locale locale =
      localeId.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(localeId).c_str());
  UErrorCode status = U_ZERO_ERROR;
  const icu::DecimalFormatSymbols symbols(locale, status);
  if (U_FAILURE(status)) {
    // Without locale data the invariant signs are the only sensible ones.
    minusSign_ = "-";
    plusSign_ = "+";
    return;
  }
  const icu::UnicodeString minus = WithoutBidiMarks(symbols.getSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol));
  const icu::UnicodeString plus = WithoutBidiMarks(symbols.getSymbol(icu::DecimalFormatSymbols::kPlusSignSymbol));
  minusSign_ = minus.isEmpty() ? "-" : ToUtf8(minus);
  plusSign_ = plus.isEmpty() ? "+" : ToUtf8(plus);
  acceptsHyphenMinus_ = IsTypographicMinus(minus);
}

const LocaleIntegerRule& LocaleIntegerRule::Current() {
  static const LocaleIntegerRule rule;
  return rule;
}

bool LocaleIntegerRule::TryParse(std::string_view text, std::int32_t& out) const {
  // Without sign or white space the locale plays no part.
  if (!text.empty() && text.front() >= '0' && text.front() <= '9' && text.back() >= '0' && text.back() <= '9') {
    std::int64_t value = 0;
    if (!TryParseInvariantInteger(text, 0, std::numeric_limits<std::int32_t>::max(), value)) return false;
    out = static_cast<std::int32_t>(value);
    return true;
  }
  text = SkipBack(SkipFront(text));
  bool negative = false;
  if (StartsWith(text, minusSign_)) {
    negative = true;
    text.remove_prefix(minusSign_.size());
  } else if (acceptsHyphenMinus_ && StartsWith(text, "-")) {
    negative = true;
    text.remove_prefix(1);
  } else if (StartsWith(text, plusSign_)) {
    text.remove_prefix(plusSign_.size());
  }
  // The rest is bare digits: a second sign or inner white space fails below.
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  std::int64_t magnitude = 0;
  if (!TryParseInvariantInteger(text, 0, std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1, magnitude))
    return false;
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) return false;
  out = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace vantrel::relay
