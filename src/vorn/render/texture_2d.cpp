#include "vorn/render/texture_2d.hpp"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

Texture2D::Texture2D(int width, int height, std::string name)
    : Texture(std::move(name), std::max(1, width), std::max(1, height)) {
  Allocate();
}

void Texture2D::SetPixel(int x, int y, const Color& color) {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  auto* p = mutablePixels().data() + (static_cast<size_t>(y) * width() + x) * kBytesPerPixel;
  p[0] = ToByte(color.r);
  p[1] = ToByte(color.g);
  p[2] = ToByte(color.b);
  p[3] = ToByte(color.a);
  MarkPixelsChanged({x, y, 1, 1});
}

Color Texture2D::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return Color::Black();
  const auto* p = pixels().data() + (static_cast<size_t>(y) * width() + x) * kBytesPerPixel;
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

}  // namespace vorn
