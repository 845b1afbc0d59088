#include "desktop/gl/mip_levels.hpp"

#include <algorithm>

namespace desktop::gl {
namespace {

int LevelSize(int size, int level) { return std::max(1, size >> level); }
int CeilDiv(int value, int divisor) { return (value + divisor - 1) / divisor; }

// Writes `to` (texels of a level `width` x `height`) from the level above, whose texels in
// `fromRect` are at `from` in rows of fromRect.width; `fromWidth` x `fromHeight` is its size.
void Reduce(const std::uint8_t* from, const vorn::PixelRect& fromRect, int fromWidth, int fromHeight,
            const vorn::PixelRect& to, std::uint8_t* out) {
  const auto texel = [&](int x, int y) {
    x = std::min(x, fromWidth - 1) - fromRect.x;
    y = std::min(y, fromHeight - 1) - fromRect.y;
    return from + (static_cast<size_t>(y) * static_cast<size_t>(fromRect.width) + static_cast<size_t>(x)) * 4;
  };
  for (int y = to.y; y < to.y + to.height; ++y)
    for (int x = to.x; x < to.x + to.width; ++x) {
      const std::uint8_t* a = texel(2 * x, 2 * y);
      const std::uint8_t* b = texel(2 * x + 1, 2 * y);
      const std::uint8_t* c = texel(2 * x, 2 * y + 1);
      const std::uint8_t* d = texel(2 * x + 1, 2 * y + 1);
      for (int i = 0; i < 4; ++i) *out++ = static_cast<std::uint8_t>((a[i] + b[i] + c[i] + d[i] + 2) / 4);
    }
}

}  // namespace

int MipLevels::Count(int width, int height, int wanted) {
  int levels = 0;
  while (levels < wanted && std::max(width, height) >> (levels + 1) > 0) ++levels;
  return levels;
}

void MipLevels::Make(std::span<const std::uint8_t> picture, int width, int height, const vorn::PixelRect& rect,
                     int count) {
  count = std::min(count, kMaxLevels);
  const int align = 1 << count;
  // A size that does not halve evenly that often has levels that leave texels out: made whole.
  const bool whole = width % align != 0 || height % align != 0;
  const int left = whole ? 0 : rect.x / align * align, top = whole ? 0 : rect.y / align * align;
  const int right = whole ? width : CeilDiv(rect.x + rect.width, align) * align;
  const int bottom = whole ? height : CeilDiv(rect.y + rect.height, align) * align;
  vorn::PixelRect from{0, 0, width, height};
  const std::uint8_t* fromPixels = picture.data();
  for (int level = 1; level <= count; ++level) {
    const int levelWidth = LevelSize(width, level), levelHeight = LevelSize(height, level);
    const int scale = 1 << level;
    const int x = left / scale, y = top / scale;
    const vorn::PixelRect to{x, y, std::min(CeilDiv(right, scale), levelWidth) - x,
                             std::min(CeilDiv(bottom, scale), levelHeight) - y};
    Made& made = levels_[static_cast<size_t>(level - 1)];
    made.rect = to;
    made.pixels.resize(static_cast<size_t>(to.width) * static_cast<size_t>(to.height) * 4);
    Reduce(fromPixels, from, LevelSize(width, level - 1), LevelSize(height, level - 1), to, made.pixels.data());
    from = to;
    fromPixels = made.pixels.data();
  }
}

MipLevels::Part MipLevels::Level(int level) const {
  const Made& made = levels_[static_cast<size_t>(level - 1)];
  return {made.rect, made.pixels.data()};
}

}  // namespace desktop::gl
