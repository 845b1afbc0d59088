#include "text/display_order.hpp"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ushape.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vantrel::pico {
namespace {

// Lam-alef may become one character; no tashkeel option, since every one of them drops
// diacritics.
constexpr uint32_t kShapeOptions =
    U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL | U_SHAPE_DIGITS_NOOP | U_SHAPE_LENGTH_GROW_SHRINK;

// Marks stay after their letter: a text mesh draws a mark over the glyph before it. Bidi
// controls are taken out afterwards: ICU's own removal also drops the marks that follow one.
constexpr uint16_t kWriteOptions = UBIDI_DO_MIRRORING | UBIDI_KEEP_BASE_COMBINING;

// What ICU counts as bidi controls: ZWNJ, ZWJ, LRM, RLM, the embeddings and the isolates.
bool IsBidiControl(char16_t c) {
  return (c >= 0x200C && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

constexpr UBiDiLevel kRightToLeftParagraph = 1;
constexpr char16_t kLeftToRightEmbedding = u'\u202A';
constexpr char16_t kPopDirectionalFormatting = u'\u202C';

icu::UnicodeString FromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size())).toUTF8String(out);
  return out;
}

bool IsAsciiLetter(char16_t c) { return (c | 0x20) >= u'a' && (c | 0x20) <= u'z'; }
bool IsAsciiLetterOrDigit(char16_t c) { return (c >= u'0' && c <= u'9') || IsAsciiLetter(c); }

// An address run starts with an ASCII letter or digit and goes on with these.
bool ContinuesAddress(char16_t c) {
  return IsAsciiLetterOrDigit(c) || c == u'.' || c == u'/' || c == u':' || c == u'%' || c == u'_' || c == u'-';
}

// What may close the kept run; a full stop, colon or dash after it belongs to the sentence.
bool ClosesAddress(char16_t c) { return IsAsciiLetterOrDigit(c) || c == u'/' || c == u'%'; }

bool HasRightToLeftLetter(const char16_t* text, int32_t length) {
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT(text, i, length, c);
    const UCharDirection direction = u_charDirection(c);
    if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC) return true;
  }
  return false;
}

struct Span {
  int32_t start, end;
};

// Kept between calls so a conversion allocates only its result once they have grown.
struct Scratch {
  std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi{ubidi_open(), &ubidi_close};
  std::vector<Span> split;
  std::u16string embedded;
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

// Whether the resolved levels break [start, end) apart: a run is read in order only when all of
// it shares one even level.
bool SplitApart(const UBiDiLevel* levels, Span span) {
  if (levels[span.start] % 2 != 0) return true;
  for (int32_t i = span.start + 1; i < span.end; ++i)
    if (levels[i] != levels[span.start]) return true;
  return false;
}

// The address runs of `line` that the algorithm splits when given the line as it is (already
// set on `bidi`). A run of digits alone is a number, whose signs the algorithm places by the
// conventions of the script around it (after Arabic letters the percent sign goes to the left of
// the digits, after Hebrew ones to the right), so a run needs a letter.
void FindSplitAddresses(UBiDi& bidi, const char16_t* line, int32_t length, std::vector<Span>& split) {
  split.clear();
  UErrorCode status = U_ZERO_ERROR;
  const UBiDiLevel* levels = ubidi_getLevels(&bidi, &status);
  if (U_FAILURE(status)) return;
  for (int32_t i = 0; i < length;) {
    if (!IsAsciiLetterOrDigit(line[i])) {
      ++i;
      continue;
    }
    Span run{i, i + 1};
    bool letter = IsAsciiLetter(line[i]);
    int32_t end = i + 1;
    for (; end < length && ContinuesAddress(line[end]); ++end) {
      letter = letter || IsAsciiLetter(line[end]);
      if (ClosesAddress(line[end])) run.end = end + 1;
    }
    if (letter && SplitApart(levels, run)) split.push_back(run);
    i = end;
  }
}

// Appends one line in display order to `out`.
void AppendLine(const char16_t* line, int32_t length, std::u16string& out) {
  if (!HasRightToLeftLetter(line, length)) {
    out.append(line, static_cast<size_t>(length));
    return;
  }
  Scratch& s = scratch();
  UBiDi& bidi = *s.bidi;
  UErrorCode status = U_ZERO_ERROR;
  ubidi_setPara(&bidi, line, length, kRightToLeftParagraph, nullptr, &status);
  if (U_SUCCESS(status)) FindSplitAddresses(bidi, line, length, s.split);
  if (U_SUCCESS(status) && !s.split.empty()) {
    // An explicit left-to-right embedding makes each of them read like a Latin word.
    s.embedded.clear();
    int32_t copied = 0;
    for (const Span& span : s.split) {
      s.embedded.append(line + copied, static_cast<size_t>(span.start - copied));
      s.embedded.push_back(kLeftToRightEmbedding);
      s.embedded.append(line + span.start, static_cast<size_t>(span.end - span.start));
      s.embedded.push_back(kPopDirectionalFormatting);
      copied = span.end;
    }
    s.embedded.append(line + copied, static_cast<size_t>(length - copied));
    ubidi_setPara(&bidi, s.embedded.data(), static_cast<int32_t>(s.embedded.size()), kRightToLeftParagraph, nullptr,
                  &status);
  }
  const size_t at = out.size();
  const int32_t capacity = ubidi_getLength(&bidi);
  out.resize(at + static_cast<size_t>(capacity));
  const int32_t written = U_SUCCESS(status) ? ubidi_writeReordered(&bidi, out.data() + at, capacity, kWriteOptions, &status) : 0;
  if (U_FAILURE(status)) {
    out.resize(at);
    out.append(line, static_cast<size_t>(length));
  } else {
    out.resize(at + static_cast<size_t>(written));
    out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), IsBidiControl), out.end());
  }
}

// Each line of `text` in display order, its line end (LF, CR LF or CR) copied as it is.
std::u16string DisplayLines(const char16_t* text, int32_t length) {
  std::u16string out;
  out.reserve(static_cast<size_t>(length));
  int32_t start = 0;
  while (start <= length) {
    int32_t end = start;
    while (end < length && text[end] != u'\n' && text[end] != u'\r') ++end;
    AppendLine(text + start, end - start, out);
    if (end == length) break;
    const int32_t next = text[end] == u'\r' && end + 1 < length && text[end + 1] == u'\n' ? end + 2 : end + 1;
    out.append(text + end, static_cast<size_t>(next - end));
    start = next;
  }
  return out;
}

// Appends `text` (no U+0000 in it) in Arabic presentation forms; false when ICU cannot shape it.
bool AppendShaped(const char16_t* text, int32_t length, std::u16string& out) {
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(length));
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = u_shapeArabic(text, length, out.data() + at, length, kShapeOptions, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(at + static_cast<size_t>(written));
    status = U_ZERO_ERROR;
    written = u_shapeArabic(text, length, out.data() + at, written, kShapeOptions, &status);
  }
  if (U_FAILURE(status)) return false;
  out.resize(at + static_cast<size_t>(written));
  return true;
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
  return ToUtf8(DisplayLines(text.getBuffer(), text.length()));
}

std::string ArabicDisplayForm(std::string_view logical) {
  const icu::UnicodeString text = FromUtf8(logical);
  const char16_t* units = text.getBuffer();
  const int32_t length = text.length();
  // ICU's shaping gives back nothing for a text holding U+0000 once a lam-alef shrinks it, so
  // the parts between those characters are shaped one by one.
  std::u16string shaped;
  shaped.reserve(static_cast<size_t>(length));
  for (int32_t start = 0; start <= length;) {
    int32_t end = start;
    while (end < length && units[end] != u'\0') ++end;
    if (end > start && !AppendShaped(units + start, end - start, shaped)) return std::string(logical);
    if (end == length) break;
    shaped.push_back(u'\0');
    start = end + 1;
  }
  return ToUtf8(DisplayLines(shaped.data(), static_cast<int32_t>(shaped.size())));
}

}  // namespace vantrel::pico
