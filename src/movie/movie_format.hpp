#pragma once
// How a training movie is shown once its pixel size is known: projection ("flat", "180",
// "360") followed by the stereo layout suffix ("", "_sbs", "_tb").
#include <string>
#include <string_view>
#include <utility>

namespace vantrel {

class PicoMovieFormat {
 public:
  // `requested` wins when it is exactly one of the nine formats; otherwise the format is
  // inferred from the file name of `path` and the pixel size (0 or less when unknown).
  static std::string Resolve(std::string_view path, int width, int height, std::string_view requested);
  // The decode texture size: the video's size scaled down (never up) to fit `maximum`.
  static std::pair<int, int> TextureSize(int width, int height, int maximum);
  // Width over height of the picture one eye sees.
  static float EyeAspect(int width, int height, std::string_view mode);
  // Why a prepared movie of this pixel size cannot be shown (a sound-only file prepares as
  // 0 x 0); empty when it can.
  static std::string_view Refusal(int width, int height);
};

}  // namespace vantrel
