#include "training/pico_signal_ribbon.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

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

// Fills every strip along the line through the first min(size, capacity) values.
template <std::size_t N>
void FillStrips(std::span<const float> values, int capacity, float width, float center,
                const std::array<PicoSignalRibbon::Strip*, N>& strips, bool inverted) {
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
  // Each strip's box as it is written: the smallest and largest x and y of its vertices.
  std::array<vorn::Vector2, N> low, high;
  low.fill(vorn::Vector2(std::numeric_limits<float>::infinity()));
  high.fill(vorn::Vector2(-std::numeric_limits<float>::infinity()));
  // Each point once: the tangent at i runs from point i - 1 to point i + 1 (clamped at the ends).
  vorn::Vector2 previous = point(0), current = previous;
  for (int i = 0; i < count; ++i) {
    const vorn::Vector2 next = i + 1 < count ? point(i + 1) : current;
    const vorn::Vector2 tangent = next - previous;
    const float squared = tangent.x * tangent.x + tangent.y * tangent.y;
    const float length = squared > 0 ? std::sqrt(squared) : 0;
    for (std::size_t s = 0; s < N; ++s) {
      const float half = strips[s]->thickness / 2;
      const vorn::Vector2 offset =
          squared > 0 ? vorn::Vector2(-tangent.y, tangent.x) * (half / length) : vorn::Vector2(0, half);
      const vorn::Vector2 a = current + offset, b = current - offset;
      strips[s]->vertices[static_cast<std::size_t>(2 * i)] = {a.x, a.y, 0};
      strips[s]->vertices[static_cast<std::size_t>(2 * i + 1)] = {b.x, b.y, 0};
      low[s] = glm::min(low[s], glm::min(a, b));
      high[s] = glm::max(high[s], glm::max(a, b));
    }
    previous = current;
    current = next;
  }
  const vorn::Vector2 last = previous;  // the point of index count - 1
  for (std::size_t s = 0; s < N; ++s) {
    std::fill(strips[s]->vertices.begin() + 2 * count, strips[s]->vertices.end(), vorn::Vector3(last.x, last.y, 0));
    if (count < capacity) {
      low[s] = glm::min(low[s], last);
      high[s] = glm::max(high[s], last);
    }
    strips[s]->bounds = vorn::Bounds::FromMinMax({low[s], 0}, {high[s], 0});
  }
}

}  // namespace

vorn::Vector2 PicoSignalRibbon::Point(std::span<const float> values, int i, int capacity, float width, float center,
                                      float min, float span) {
  return Scaling(capacity, width, center, min, span).At(i, values[static_cast<std::size_t>(i)]);
}

void PicoSignalRibbon::Fill(std::span<const float> values, int capacity, float width, float center, float thickness,
                            std::span<vorn::Vector3> vertices, bool inverted) {
  Strip strip{vertices, thickness, {}};
  FillStrips<1>(values, capacity, width, center, {&strip}, inverted);
}

void PicoSignalRibbon::Fill(std::span<const float> values, int capacity, float width, float center, Strip& first,
                            Strip& second, bool inverted) {
  FillStrips<2>(values, capacity, width, center, {&first, &second}, inverted);
}

}  // namespace vantrel::pico
