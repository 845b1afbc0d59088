#include "vorn/render/texture_size.hpp"

#include <algorithm>
#include <cmath>

namespace vorn {

std::pair<int, int> FitTextureSize(int width, int height, int maximum) {
  if (width <= 0 || height <= 0 || maximum <= 0) return {0, 0};
  const double scale = std::min(1.0, std::min(static_cast<double>(maximum) / width, static_cast<double>(maximum) / height));
  auto side = [scale](int pixels) { return std::max(1, static_cast<int>(std::nearbyint(pixels * scale))); };
  return {side(width), side(height)};
}

}  // namespace vorn
