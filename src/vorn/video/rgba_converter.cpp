#include "vorn/video/rgba_converter.hpp"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>

namespace vorn {

RgbaConverter::RgbaConverter(int threads) : threads_(threads), target_(av_frame_alloc()) {}

RgbaConverter::~RgbaConverter() {
  sws_freeContext(scaler_);
  av_frame_free(&target_);
}

bool RgbaConverter::Prepare(int sourceWidth, int sourceHeight, int sourceFormat, int width, int height) {
  const int key[5] = {sourceWidth, sourceHeight, sourceFormat, width, height};
  if (scaler_ && std::equal(key, key + 5, key_)) return true;
  sws_freeContext(scaler_);
  scaler_ = sws_alloc_context();
  if (!scaler_) return false;
  av_opt_set_int(scaler_, "srcw", sourceWidth, 0);
  av_opt_set_int(scaler_, "srch", sourceHeight, 0);
  av_opt_set_int(scaler_, "src_format", sourceFormat, 0);
  av_opt_set_int(scaler_, "dstw", width, 0);
  av_opt_set_int(scaler_, "dsth", height, 0);
  av_opt_set_int(scaler_, "dst_format", AV_PIX_FMT_RGBA, 0);
  // Bilinear only matters when scaling; flags such as accurate rounding or full chroma
  // interpolation would turn the direct same-size path into the general one at several
  // times its cost.
  av_opt_set_int(scaler_, "sws_flags", SWS_BILINEAR, 0);
  av_opt_set_int(scaler_, "threads", threads_, 0);
  if (sws_init_context(scaler_, nullptr, nullptr) < 0) {
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    return false;
  }
  std::copy(key, key + 5, key_);
  target_->format = AV_PIX_FMT_RGBA;
  target_->width = width;
  target_->height = height;
  return true;
}

int RgbaConverter::Convert(const AVFrame& frame, PixelBuffer& pixels) {
  const size_t size = static_cast<size_t>(target_->width) * static_cast<size_t>(target_->height) * 4;
  if (pixels.size() != size) {
    pixels.clear();  // nothing of the old picture is worth copying to the new size
    pixels.resize(size);
  }
  // libswscale writes only into frames that hold a buffer reference; this one borrows the
  // vector. (It references both frames for the call itself, so FFmpeg makes small
  // allocations of its own for every picture either way.)
  target_->buf[0] = av_buffer_create(pixels.data(), size, [](void*, std::uint8_t*) {}, nullptr, 0);
  if (!target_->buf[0]) return AVERROR(ENOMEM);
  target_->data[0] = pixels.data();
  target_->linesize[0] = target_->width * 4;
  const int result = sws_scale_frame(scaler_, target_, &frame);
  av_buffer_unref(&target_->buf[0]);
  target_->data[0] = nullptr;
  return result < 0 ? result : 0;
}

}  // namespace vorn
