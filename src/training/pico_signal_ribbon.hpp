#pragma once
// Turns a series of values into the vertices of a ribbon: two vertices per sample, either side
// of the line through the samples, across a fixed width. The values are scaled to fill a band
// 0.13 high around `center` by their own minimum and maximum.
#include <span>

#include "vorn/core/math.hpp"
#include "vorn/physics/bounds.hpp"

namespace vantrel::pico {

class PicoSignalRibbon {
 public:
  PicoSignalRibbon() = delete;

  // One ribbon along the line: its vertices (capacity x 2 entries) and how wide it is.
  struct Strip {
    std::span<vorn::Vector3> vertices;
    float thickness = 0;
    vorn::Bounds bounds;  // written by Fill: the box around all the vertices
  };

  // Sample `i` of `capacity` across `width` (from x = -0.52), its value scaled between `min`
  // and min + `span`; on the middle line when the span is (nearly) zero.
  static vorn::Vector2 Point(std::span<const float> values, int i, int capacity, float width, float center, float min,
                             float span);
  // Fills `vertices` (capacity x 2 entries) for the first min(size, capacity) values, `thickness`
  // wide, mirrored about `center` when `inverted`; the rest collapse into the last point. No
  // values leave `vertices` as they are.
  static void Fill(std::span<const float> values, int capacity, float width, float center, float thickness,
                   std::span<vorn::Vector3> vertices, bool inverted);
  // The same for two strips along one line (a trace and its outline), its points worked out
  // once for both; each strip's bounds are set unless there are no values.
  static void Fill(std::span<const float> values, int capacity, float width, float center, Strip& first,
                   Strip& second, bool inverted);
};

}  // namespace vantrel::pico
