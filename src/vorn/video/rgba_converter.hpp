#pragma once
// Converts decoded pictures to RGBA at a requested size with libswscale, straight into the
// caller's buffer (the one the texture takes over later, so the picture is written once). At
// the picture's own size no scaling filter runs: libswscale converts YUV to RGB directly.
#include "vorn/render/pixel_buffer.hpp"

struct AVFrame;
struct SwsContext;

namespace vorn {

class RgbaConverter {
 public:
  // `threads`: how many threads share each picture in slices, the calling one among them;
  // 0 lets libswscale choose (a helper per core).
  explicit RgbaConverter(int threads);
  ~RgbaConverter();
  RgbaConverter(const RgbaConverter&) = delete;
  RgbaConverter& operator=(const RgbaConverter&) = delete;

  // Sets up for pictures of the source size and FFmpeg pixel format at width x height
  // (nothing to do when that is already so); false when libswscale cannot convert them.
  bool Prepare(int sourceWidth, int sourceHeight, int sourceFormat, int width, int height);
  // Writes `frame` into `pixels` (sized to the prepared size, rows from the top); 0 or an
  // FFmpeg error code.
  int Convert(const AVFrame& frame, PixelBuffer& pixels);

 private:
  const int threads_;
  SwsContext* scaler_ = nullptr;
  int key_[5] = {};  // source width, height, format; target width, height
  AVFrame* target_ = nullptr;
};

}  // namespace vorn
