#include "vorn/video/rgba_converter.hpp"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace vorn {

PictureFormat PictureFormat::Make(int width, int height, int pixelFormat, int colorSpace, int colorRange) {
  const auto format = static_cast<AVPixelFormat>(pixelFormat);
  // The old "J" formats are full range whatever the range says.
  const bool jpeg = format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
                    format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
  return {width, height, pixelFormat, colorSpace, jpeg || colorRange == AVCOL_RANGE_JPEG};
}

PictureFormat PictureFormat::Of(const AVFrame& frame) {
  return Make(frame.width, frame.height, frame.format, frame.colorspace, frame.color_range);
}

RgbaConverter::RgbaConverter(int threads) : threads_(threads), target_(av_frame_alloc()) {}

RgbaConverter::~RgbaConverter() {
  sws_freeContext(scaler_);
  av_frame_free(&target_);
}

bool RgbaConverter::Prepare(const PictureFormat& source, int width, int height) {
  if (scaler_ && source == source_ && width == width_ && height == height_) return true;
  sws_freeContext(scaler_);
  scaler_ = sws_alloc_context();
  if (!scaler_) return false;
  av_opt_set_int(scaler_, "srcw", source.width, 0);
  av_opt_set_int(scaler_, "srch", source.height, 0);
  av_opt_set_int(scaler_, "src_format", source.pixelFormat, 0);
  av_opt_set_int(scaler_, "dstw", width, 0);
  av_opt_set_int(scaler_, "dsth", height, 0);
  av_opt_set_int(scaler_, "dst_format", AV_PIX_FMT_RGBA, 0);
  // Bilinear only matters when scaling; flags such as accurate rounding or full chroma
  // interpolation would turn the direct same-size path into the general one at several
  // times its cost.
  av_opt_set_int(scaler_, "sws_flags", SWS_BILINEAR, 0);
  av_opt_set_int(scaler_, "threads", threads_, 0);
  // Footage says which matrix and range its YUV was made with (HD and 360 cameras: BT.709,
  // limited); converting it as BT.601 would shift every colour.
  if (sws_init_context(scaler_, nullptr, nullptr) < 0 ||
      sws_setColorspaceDetails(scaler_, sws_getCoefficients(source.colorSpace), source.fullRange ? 1 : 0,
                               sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16) < 0) {
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    return false;
  }
  source_ = source;
  width_ = width;
  height_ = height;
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
