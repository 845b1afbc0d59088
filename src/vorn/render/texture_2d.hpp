#pragma once
// A texture whose pixels are written by the program (glyph atlases, generated pictures).
#include <cstdint>

#include "vorn/core/math.hpp"
#include "vorn/render/texture.hpp"

namespace vorn {

class Texture2D final : public Texture {
 public:
  // Sizes below 1 become 1. Starts transparent black.
  Texture2D(int width, int height, std::string name = {});

  // (x, y) counts from the top-left pixel; outside the picture nothing happens / black.
  void SetPixel(int x, int y, const Color& color);
  Color GetPixel(int x, int y) const;
};

}  // namespace vorn
