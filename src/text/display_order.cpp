#include "text/display_order.hpp"

#include <unicode/regex.h>
#include <unicode/ubidi.h>
#include <unicode/unistr.h>
#include <unicode/ushape.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vantrel::pico {
namespace {

// Alternatives are tried in order at each position, so a Latin run wins over its first letter.
constexpr char16_t kTokenPattern[] = u"[A-Za-z0-9][A-Za-z0-9./:%_-]*|\\P{M}\\p{M}*|\\p{M}+";

// Lam-alef may become one character; no tashkeel option, since every one of them drops
// diacritics.
constexpr uint32_t kShapeOptions =
    U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL | U_SHAPE_DIGITS_NOOP | U_SHAPE_LENGTH_GROW_SHRINK;

icu::UnicodeString FromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size())).toUTF8String(out);
  return out;
}

// Compiling the pattern costs far more than using it, so it is compiled once.
icu::RegexMatcher& TokenMatcher() {
  static const std::unique_ptr<icu::RegexMatcher> matcher = [] {
    UErrorCode status = U_ZERO_ERROR;
    auto m = std::make_unique<icu::RegexMatcher>(icu::UnicodeString(kTokenPattern), 0, status);
    if (U_FAILURE(status)) throw std::logic_error(std::string("token pattern: ") + u_errorName(status));
    return m;
  }();
  return *matcher;
}

UBiDi& Bidi() {
  static const std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), &ubidi_close);
  return *bidi;
}

// Calls `line(start, end)` for each line of `text`, and `lineFeed()` between two lines.
template <class Line, class LineFeed>
void ForEachLine(const char16_t* text, int32_t length, Line&& line, LineFeed&& lineFeed) {
  int32_t start = 0;
  for (;;) {
    int32_t end = start;
    while (end < length && text[end] != u'\n') ++end;
    line(start, end);
    if (end == length) return;
    lineFeed();
    start = end + 1;
  }
}

}  // namespace

bool ContainsHebrew(std::string_view text) {
  // U+0590..U+05BF is D6 90..D6 BF in UTF-8, U+05C0..U+05FF is D7 80..D7 BF.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if ((lead == 0xD6 && next >= 0x90 && next <= 0xBF) || (lead == 0xD7 && next >= 0x80 && next <= 0xBF))
      return true;
  }
  return false;
}

std::string HebrewDisplayOrder(std::string_view logical) {
  const icu::UnicodeString text = FromUtf8(logical);
  icu::RegexMatcher& matcher = TokenMatcher();
  UErrorCode status = U_ZERO_ERROR;
  matcher.reset(text);
  std::u16string out;
  out.reserve(static_cast<size_t>(text.length()));
  std::vector<std::pair<int32_t, int32_t>> tokens;
  // ICU matches code points, so a surrogate pair is one character to the pattern.
  ForEachLine(
      text.getBuffer(), text.length(),
      [&](int32_t start, int32_t end) {
        tokens.clear();
        matcher.region(start, end, status);
        while (matcher.find(status)) tokens.emplace_back(matcher.start(status), matcher.end(status));
        for (auto token = tokens.rbegin(); token != tokens.rend(); ++token)
          out.append(text.getBuffer() + token->first, static_cast<size_t>(token->second - token->first));
      },
      [&] { out.push_back(u'\n'); });
  static const icu::UnicodeString kNothing;
  matcher.reset(kNothing);  // the matcher must not keep pointing at this call's text
  return ToUtf8(out);
}

std::string ArabicDisplayForm(std::string_view logical) {
  const icu::UnicodeString text = FromUtf8(logical);
  UErrorCode status = U_ZERO_ERROR;
  std::u16string shaped(static_cast<size_t>(text.length()), u'\0');
  int32_t length = u_shapeArabic(text.getBuffer(), text.length(), shaped.data(), static_cast<int32_t>(shaped.size()),
                                 kShapeOptions, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    shaped.resize(static_cast<size_t>(length));
    status = U_ZERO_ERROR;
    length = u_shapeArabic(text.getBuffer(), text.length(), shaped.data(), length, kShapeOptions, &status);
  }
  if (U_FAILURE(status)) return std::string(logical);
  shaped.resize(static_cast<size_t>(length));

  UBiDi& bidi = Bidi();
  std::u16string out;
  out.reserve(shaped.size());
  // Each line is its own paragraph: its first strong letter sets its direction, right to left
  // when it has none.
  ForEachLine(
      shaped.data(), length,
      [&](int32_t start, int32_t end) {
        const int32_t lineLength = end - start;
        if (lineLength == 0) return;
        UErrorCode lineStatus = U_ZERO_ERROR;
        ubidi_setPara(&bidi, shaped.data() + start, lineLength, UBIDI_DEFAULT_RTL, nullptr, &lineStatus);
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(lineLength));
        const int32_t written =
            ubidi_writeReordered(&bidi, out.data() + at, lineLength, UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS,
                                 &lineStatus);
        if (U_FAILURE(lineStatus))
          out.replace(at, out.size() - at, shaped, static_cast<size_t>(start), static_cast<size_t>(lineLength));
        else
          out.resize(at + static_cast<size_t>(written));
      },
      [&] { out.push_back(u'\n'); });
  return ToUtf8(out);
}

}  // namespace vantrel::pico
