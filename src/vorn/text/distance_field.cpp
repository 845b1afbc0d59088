#include "vorn/text/distance_field.hpp"

#include <cmath>

namespace vorn {

void DistanceField::SquaredDistances(std::span<float> cells, int width, int height) {
  if (width <= 0 || height <= 0 || cells.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return;
  // Columns first, then rows over the column results: the two passes give the 2-D distance.
  for (int x = 0; x < width; ++x) Line(cells.data() + x, height, width);
  for (int y = 0; y < height; ++y) Line(cells.data() + static_cast<size_t>(y) * static_cast<size_t>(width), width, 1);
}

void DistanceField::Line(float* values, int count, int stride) {
  line_.resize(static_cast<size_t>(count));
  parabolas_.resize(static_cast<size_t>(count));
  boundaries_.resize(static_cast<size_t>(count) + 1);
  for (int i = 0; i < count; ++i) line_[static_cast<size_t>(i)] = values[static_cast<size_t>(i) * static_cast<size_t>(stride)];

  // Parabolas rooted at the finite cells only: an infinite one never lies lowest and would
  // make the intersections undefined.
  const auto f = [this](int i) { return line_[static_cast<size_t>(i)]; };
  const auto meet = [&f](int q, int p) {
    const float fq = f(q) + static_cast<float>(q) * static_cast<float>(q);
    const float fp = f(p) + static_cast<float>(p) * static_cast<float>(p);
    return (fq - fp) / (2.0f * static_cast<float>(q - p));
  };
  int k = -1;
  for (int q = 0; q < count; ++q) {
    if (!std::isfinite(f(q))) continue;
    float s = 0;
    while (k >= 0 && (s = meet(q, parabolas_[static_cast<size_t>(k)])) <= boundaries_[static_cast<size_t>(k)]) --k;
    ++k;
    parabolas_[static_cast<size_t>(k)] = q;
    boundaries_[static_cast<size_t>(k)] = k == 0 ? -kFar : s;
    boundaries_[static_cast<size_t>(k) + 1] = kFar;
  }
  if (k < 0) return;  // nothing marked along this line: it stays as it was (far)

  for (int q = 0, j = 0; q < count; ++q) {
    while (boundaries_[static_cast<size_t>(j) + 1] < static_cast<float>(q)) ++j;
    const int p = parabolas_[static_cast<size_t>(j)];
    const float dx = static_cast<float>(q - p);
    values[static_cast<size_t>(q) * static_cast<size_t>(stride)] = dx * dx + f(p);
  }
}

}  // namespace vorn
