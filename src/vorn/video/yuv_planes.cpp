#include "vorn/video/yuv_planes.hpp"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace vorn {
namespace {

struct Layout {
  int planeCount;
  int bytesPerSample;
  int bits;
};

std::optional<Layout> LayoutOf(int pixelFormat) {
  switch (static_cast<AVPixelFormat>(pixelFormat)) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P: return Layout{3, 1, 8};
    case AV_PIX_FMT_NV12: return Layout{2, 1, 8};
    case AV_PIX_FMT_YUV420P10LE: return Layout{3, 2, 10};
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<PicturePlanes> PlanesFor(const PictureFormat& format) {
  const auto layout = LayoutOf(format.pixelFormat);
  if (!layout || format.width <= 0 || format.height <= 0) return std::nullopt;
  PicturePlanes planes;
  planes.width = format.width;
  planes.height = format.height;
  planes.planeCount = layout->planeCount;
  planes.bytesPerSample = layout->bytesPerSample;

  // libswscale's inverse coefficients (16.16) take limited-range chroma to full-range RGB:
  // R = Y + crv V, G = Y - cgu U - cgv V, B = Y + cbu U, with U and V about their middle.
  const int* table = sws_getCoefficients(format.colorSpace);
  const double crv = table[0] / 65536.0, cbu = table[1] / 65536.0, cgu = table[2] / 65536.0, cgv = table[3] / 65536.0;
  // Everything in 8-bit steps: `unit` stored codes to a step; limited range stretches 16..235
  // to the full scale, full-range chroma spans 255 steps rather than 224.
  const double maxCode = (1 << layout->bits) - 1;
  const double unit = format.fullRange ? maxCode / 255.0 : (1 << (layout->bits - 8));
  const double lumaGain = format.fullRange ? 1.0 : 255.0 / 219.0;
  const double lumaOffset = format.fullRange ? 0.0 : 16.0;
  const double chromaGain = format.fullRange ? 224.0 / 255.0 : 1.0;
  const double chromaMiddle = (1 << (layout->bits - 1)) / unit;
  // A sample as read is its code over the storage's largest value.
  const double steps = (layout->bytesPerSample == 1 ? 255.0 : 65535.0) / unit;

  const double y = lumaGain * steps / 255.0;
  const double yOffset = -lumaGain * lumaOffset / 255.0;
  auto chroma = [&](double coefficient) { return chromaGain * coefficient * steps / 255.0; };
  auto chromaOffset = [&](double coefficient) { return -chromaGain * coefficient * chromaMiddle / 255.0; };
  auto f = [](double v) { return static_cast<float>(v); };
  planes.toRgb[0] = {f(y), 0.0f, f(chroma(crv)), f(yOffset + chromaOffset(crv))};
  planes.toRgb[1] = {f(y), f(-chroma(cgu)), f(-chroma(cgv)), f(yOffset - chromaOffset(cgu) - chromaOffset(cgv))};
  planes.toRgb[2] = {f(y), f(chroma(cbu)), 0.0f, f(yOffset + chromaOffset(cbu))};
  return planes;
}

void CopyPlanes(const AVFrame& frame, const PicturePlanes& planes, std::uint8_t* out) {
  const int lumaRow = planes.width * planes.bytesPerSample;
  av_image_copy_plane(out, lumaRow, frame.data[0], frame.linesize[0], lumaRow, planes.height);
  out += planes.lumaBytes();
  const int chromaRow = planes.chromaWidth() * planes.bytesPerSample;
  if (planes.planeCount == 2) {
    av_image_copy_plane(out, 2 * chromaRow, frame.data[1], frame.linesize[1], 2 * chromaRow, planes.chromaHeight());
    return;
  }
  for (int plane = 1; plane <= 2; ++plane) {
    av_image_copy_plane(out, chromaRow, frame.data[plane], frame.linesize[plane], chromaRow, planes.chromaHeight());
    out += planes.chromaBytes();
  }
}

}  // namespace vorn
