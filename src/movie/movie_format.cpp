#include "movie/movie_format.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "vorn/render/texture_size.hpp"

namespace vantrel {
namespace {

constexpr std::array<std::string_view, 9> kFormats{"flat", "flat_sbs", "flat_tb", "180", "180_sbs",
                                                   "180_tb", "360", "360_sbs", "360_tb"};

// The last path component without its extension, lower-cased code point by code point
// (culture-independent). Bytes that are not valid UTF-8 are kept: they are never letters
// or digits, which is all the tests below care about.
std::string FileStem(std::string_view path) {
  if (const size_t slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  if (const size_t dot = path.rfind('.'); dot != std::string_view::npos) path = path.substr(0, dot);
  std::string lower;
  lower.reserve(path.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(path.data());
  const auto length = static_cast<int32_t>(path.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      lower.append(path.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
      continue;
    }
    uint8_t encoded[U8_MAX_LENGTH];
    int32_t n = 0;
    UBool failed = false;
    U8_APPEND(encoded, n, U8_MAX_LENGTH, u_tolower(c), failed);
    if (failed)
      lower.append(path.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
    else
      lower.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(n));
  }
  return lower;
}

bool IsWordChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The tag "(^|[^a-z0-9])(?:vr)?DIGITS([^a-z0-9]|$)" without a regular-expression engine.
bool HasProjectionTag(std::string_view name, std::string_view digits) {
  auto boundaryBefore = [&](size_t p) { return p == 0 || !IsWordChar(name[p - 1]); };
  for (size_t p = name.find(digits); p != std::string_view::npos; p = name.find(digits, p + 1)) {
    const size_t after = p + digits.size();
    if (after < name.size() && IsWordChar(name[after])) continue;
    if (boundaryBefore(p)) return true;
    if (p >= 2 && name.substr(p - 2, 2) == "vr" && boundaryBefore(p - 2)) return true;
  }
  return false;
}

bool ContainsAny(std::string_view name, std::initializer_list<std::string_view> keywords) {
  return std::any_of(keywords.begin(), keywords.end(),
                     [&](std::string_view k) { return name.find(k) != std::string_view::npos; });
}

}  // namespace

std::string PicoMovieFormat::Resolve(std::string_view path, int width, int height, std::string_view requested) {
  if (std::find(kFormats.begin(), kFormats.end(), requested) != kFormats.end()) return std::string(requested);

  const std::string name = FileStem(path);
  const bool tag360 = HasProjectionTag(name, "360");
  const bool tag180 = HasProjectionTag(name, "180");
  const bool tagged = tag360 || tag180;
  const bool sideBySide = ContainsAny(name, {"sbs", "side_by_side", "side-by-side"});
  const bool topBottom = ContainsAny(name, {"over_under", "over-under", "_tb", "_ou"});
  const double ratio = height > 0 ? static_cast<double>(width) / height : 0.0;

  std::string projection;
  if (tagged)
    projection = tag180 ? "180" : "360";
  else
    projection = height > 0 && std::abs(ratio - 2.0) < 0.08 ? "360" : "flat";

  std::string_view suffix;
  if (sideBySide || topBottom || !tagged) {
    suffix = topBottom && !sideBySide ? "_tb" : sideBySide ? "_sbs" : "";
  } else if (height > 0 && projection == "360") {
    // Only a name that says 360 gets its stereo packing guessed from the frame shape.
    if (std::abs(ratio - 4.0) < 0.12)
      suffix = "_sbs";
    else if (std::abs(ratio - 1.0) < 0.08)
      suffix = "_tb";
  }
  return projection.append(suffix);
}

std::pair<int, int> PicoMovieFormat::TextureSize(int width, int height, int maximum) {
  return vorn::FitTextureSize(width, height, maximum);
}

float PicoMovieFormat::EyeAspect(int width, int height, std::string_view mode) {
  if (width <= 0 || height <= 0) return 1.0f;
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  if (mode.ends_with("_sbs")) return aspect * 0.5f;
  if (mode.ends_with("_tb")) return aspect * 2.0f;
  return aspect;
}

std::string_view PicoMovieFormat::Refusal(int width, int height) {
  return width <= 0 || height <= 0 ? "Invalid video dimensions" : "";
}

}  // namespace vantrel
