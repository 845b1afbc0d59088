#pragma once
// Exact Euclidean distance transform of a grid (Felzenszwalb and Huttenlocher's two passes of
// lower parabola envelopes): for every cell, the squared distance from its centre to the centre
// of the nearest marked cell. Linear in the number of cells. The glyph atlas uses it to record
// how near each texel lies to a glyph's ink, from which the text shader draws halos.
#include <limits>
#include <span>
#include <vector>

namespace vorn {

class DistanceField {
 public:
  // What an unmarked cell reads in a grid with no marked cell at all.
  static constexpr float kFar = std::numeric_limits<float>::infinity();

  // `cells` holds width x height values, row by row: 0 for a marked cell, kFar for any other.
  // Replaced by the squared distances. Scratch storage is kept between calls.
  void SquaredDistances(std::span<float> cells, int width, int height);

 private:
  // One line of `count` values `stride` apart, in place.
  void Line(float* values, int count, int stride);

  std::vector<float> line_;
  std::vector<float> boundaries_;
  std::vector<int> parabolas_;
};

}  // namespace vorn
