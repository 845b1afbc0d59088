#include "training/pico_signal_ribbon.hpp"

#include <algorithm>
#include <cmath>

namespace vantrel::pico {

namespace {

constexpr float kLeft = -0.52f;  // x of the first sample
constexpr float kBand = 0.13f;   // height the values are scaled into
constexpr float kFlatSpan = 0.0001f;

// Where sample i of a trace goes, with the divisions of Point done once per trace.
struct Scaling {
  Scaling(int capacity, float width, float center, float min, float span)
      : step(width / static_cast<float>(capacity - 1)),
        center(center),
        min(min),
        perValue(span > kFlatSpan ? kBand / span : 0) {}
  vorn::Vector2 At(int i, float value) const {
    return {static_cast<float>(i) * step + kLeft, center + ((value - min) * perValue - (perValue > 0 ? 0.5f * kBand : 0))};
  }
  float step, center, min, perValue;
};

}  // namespace

vorn::Vector2 PicoSignalRibbon::Point(std::span<const float> values, int i, int capacity, float width, float center,
                                      float min, float span) {
  return Scaling(capacity, width, center, min, span).At(i, values[static_cast<std::size_t>(i)]);
}

void PicoSignalRibbon::Fill(std::span<const float> values, int capacity, float width, float center, float thickness,
                            std::span<vorn::Vector3> vertices, bool inverted) {
  const int count = std::min(static_cast<int>(values.size()), capacity);
  if (count == 0) return;
  const auto shown = values.first(static_cast<std::size_t>(count));
  const auto [lowest, highest] = std::minmax_element(shown.begin(), shown.end());
  const Scaling scaling(capacity, width, center, *lowest, *highest - *lowest);
  const auto point = [&](int i) {
    vorn::Vector2 p = scaling.At(i, shown[static_cast<std::size_t>(i)]);
    if (inverted) p.y = 2 * center - p.y;
    return p;
  };
  const float half = thickness / 2;
  // Each point once: the tangent at i runs from point i - 1 to point i + 1 (clamped at the ends).
  vorn::Vector2 previous = point(0), current = previous;
  for (int i = 0; i < count; ++i) {
    const vorn::Vector2 next = i + 1 < count ? point(i + 1) : current;
    const vorn::Vector2 tangent = next - previous;
    const float squared = tangent.x * tangent.x + tangent.y * tangent.y;
    const vorn::Vector2 offset =
        squared > 0 ? vorn::Vector2(-tangent.y, tangent.x) * (half / std::sqrt(squared)) : vorn::Vector2(0, half);
    vertices[static_cast<std::size_t>(2 * i)] = {current.x + offset.x, current.y + offset.y, 0};
    vertices[static_cast<std::size_t>(2 * i + 1)] = {current.x - offset.x, current.y - offset.y, 0};
    previous = current;
    current = next;
  }
  const vorn::Vector2 last = previous;  // the point of index count - 1
  std::fill(vertices.begin() + 2 * count, vertices.end(), vorn::Vector3(last.x, last.y, 0));
}

}  // namespace vantrel::pico
