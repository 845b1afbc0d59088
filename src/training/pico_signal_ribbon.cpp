#include "training/pico_signal_ribbon.hpp"

#include <algorithm>

namespace vantrel::pico {

vorn::Vector2 PicoSignalRibbon::Point(std::span<const float> values, int i, int capacity, float width, float center,
                                      float min, float span) {
  const float x = static_cast<float>(i) * width / static_cast<float>(capacity - 1) - 0.52f;
  const float y = span > 0.0001f ? center + ((values[static_cast<std::size_t>(i)] - min) / span - 0.5f) * 0.13f : center;
  return {x, y};
}

void PicoSignalRibbon::Fill(std::span<const float> values, int capacity, float width, float center, float thickness,
                            std::span<vorn::Vector3> vertices, bool inverted) {
  const int count = std::min(static_cast<int>(values.size()), capacity);
  if (count == 0) return;
  const auto shown = values.first(static_cast<std::size_t>(count));
  const auto [lowest, highest] = std::minmax_element(shown.begin(), shown.end());
  const float min = *lowest;
  const float span = *highest - min;
  const auto point = [&](int i) {
    vorn::Vector2 p = Point(shown, i, capacity, width, center, min, span);
    if (inverted) p.y = 2 * center - p.y;
    return p;
  };
  const float half = thickness / 2;
  for (int i = 0; i < count; ++i) {
    const vorn::Vector2 p = point(i);
    const vorn::Vector2 tangent = point(std::min(count - 1, i + 1)) - point(std::max(0, i - 1));
    const float length = glm::length(tangent);
    const vorn::Vector2 normal = length > 0 ? vorn::Vector2(-tangent.y, tangent.x) / length : vorn::Vector2(0, 1);
    vertices[static_cast<std::size_t>(2 * i)] = {p.x + half * normal.x, p.y + half * normal.y, 0};
    vertices[static_cast<std::size_t>(2 * i + 1)] = {p.x - half * normal.x, p.y - half * normal.y, 0};
  }
  const vorn::Vector2 last = point(count - 1);
  std::fill(vertices.begin() + 2 * count, vertices.end(), vorn::Vector3(last.x, last.y, 0));
}

}  // namespace vantrel::pico
