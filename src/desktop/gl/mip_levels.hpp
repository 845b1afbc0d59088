#pragma once
// Mipmap levels of an RGBA8 picture made on the CPU: each texel the mean of the 2 x 2 texels
// above it, rounded (the box filter glGenerateMipmap uses for sizes that halve evenly; an odd
// last row or column is left out). They can be made for a part of the picture alone, so a few
// changed texels update only their part of each level: the part is first grown to whole
// texels of the coarsest level, so each level's part comes from the part above it alone.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "vorn/render/pixel_changes.hpp"

namespace desktop::gl {

class MipLevels {
 public:
  static constexpr int kMaxLevels = 3;

  // How many levels below the picture a texture of this size has, at most `wanted`.
  static int Count(int width, int height, int wanted);
  // Makes levels 1 to `count` (at most kMaxLevels) of the part `rect` of the picture
  // (`width` x `height`, rows from the top); each is then Level(k).
  void Make(std::span<const std::uint8_t> picture, int width, int height, const vorn::PixelRect& rect, int count);

  struct Part {
    vorn::PixelRect rect;         // in the level's texels
    const std::uint8_t* pixels;  // rect.height rows of rect.width texels
  };
  Part Level(int level) const;

 private:
  struct Made {
    vorn::PixelRect rect;
    std::vector<std::uint8_t> pixels;  // kept between calls: a glyph's update allocates nothing
  };
  std::array<Made, kMaxLevels> levels_;
};

}  // namespace desktop::gl
