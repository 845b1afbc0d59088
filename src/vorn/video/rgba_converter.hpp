#pragma once
// Converts decoded pictures to RGBA at a requested size with libswscale, straight into the
// caller's buffer (the one the texture takes over later, so the picture is written once). At
// the picture's own size no scaling filter runs: libswscale converts YUV to RGB directly.
#include "vorn/render/pixel_buffer.hpp"

struct AVFrame;
struct SwsContext;

namespace vorn {

// What a decoded picture is, as far as converting it goes.
struct PictureFormat {
  int width = 0;
  int height = 0;
  int pixelFormat = -1;  // an FFmpeg pixel format
  int colorSpace = 2;    // an FFmpeg colour space; unspecified ones convert as BT.601
  bool fullRange = false;

  // From FFmpeg's pixel format, colour space and colour range values.
  static PictureFormat Make(int width, int height, int pixelFormat, int colorSpace, int colorRange);
  static PictureFormat Of(const AVFrame& frame);
  bool operator==(const PictureFormat&) const = default;
};

class RgbaConverter {
 public:
  // `threads`: how many threads share each picture in slices, the calling one among them;
  // 0 lets libswscale choose (a helper per core).
  explicit RgbaConverter(int threads);
  ~RgbaConverter();
  RgbaConverter(const RgbaConverter&) = delete;
  RgbaConverter& operator=(const RgbaConverter&) = delete;

  // Sets up for pictures of `source` at width x height (nothing to do when that is already
  // so); false when libswscale cannot convert them.
  bool Prepare(const PictureFormat& source, int width, int height);
  // Writes `frame` into `pixels` (sized to the prepared size, rows from the top); 0 or an
  // FFmpeg error code.
  int Convert(const AVFrame& frame, PixelBuffer& pixels);

 private:
  const int threads_;
  SwsContext* scaler_ = nullptr;
  PictureFormat source_;
  int width_ = 0;
  int height_ = 0;
  AVFrame* target_ = nullptr;
};

}  // namespace vorn
