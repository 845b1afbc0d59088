#include "training/pico_signal_ribbon.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <cstring>
#include <experimental/simd>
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
  vorn::Vector2 At(int i, float value) const { return {X(static_cast<float>(i)), Y(value)}; }
  // Each for a float or for SIMD lanes of them.
  template <class T>
  T X(T index) const {
    return index * step + kLeft;
  }
  template <class T>
  T Y(T value) const {
    return center + ((value - min) * perValue - (perValue > 0 ? 0.5f * kBand : 0));
  }
  float step, center, min, perValue;
};

// Four points' vertices, (ax, ay, 0) then (bx, by, 0) each, as the 24 floats at `out`: in six
// wide stores instead of twenty-four narrow ones.
void StoreFourPairs(const float* ax, const float* ay, const float* bx, const float* by, float* out) {
  using Quad = float __attribute__((vector_size(16)));
  Quad x, y, u, v;
  std::memcpy(&x, ax, sizeof x);
  std::memcpy(&y, ay, sizeof y);
  std::memcpy(&u, bx, sizeof u);
  std::memcpy(&v, by, sizeof v);
  const Quad zero = {};
  const Quad a01 = __builtin_shufflevector(x, y, 0, 4, 1, 5), a23 = __builtin_shufflevector(x, y, 2, 6, 3, 7);
  const Quad b01 = __builtin_shufflevector(u, v, 0, 4, 1, 5), b23 = __builtin_shufflevector(u, v, 2, 6, 3, 7);
  for (const auto& [a, b] : {std::pair{a01, b01}, std::pair{a23, b23}}) {
    // a: ax ay of two points; b: bx by of them. Out: ax0 ay0 0 bx0 | by0 0 ax1 ay1 | 0 bx1 by1 0.
    const Quad first = __builtin_shufflevector(__builtin_shufflevector(a, b, 0, 1, 4, 4), zero, 0, 1, 4, 2);
    const Quad second = __builtin_shufflevector(__builtin_shufflevector(b, zero, 1, 4, 4, 4), a, 0, 1, 6, 7);
    const Quad third = __builtin_shufflevector(b, zero, 4, 2, 3, 4);
    std::memcpy(out, &first, sizeof first);
    std::memcpy(out + 4, &second, sizeof second);
    std::memcpy(out + 8, &third, sizeof third);
    out += 12;
  }
}

// Fills every strip along the line through the first min(size, capacity) values. The points go
// in blocks: their tangents, lengths and offsets are worked out for a whole block in SIMD lanes
// (the same correctly rounded operations, so the same vertices, as one point at a time), and
// only the vertices are written one by one.
template <std::size_t N>
void FillStrips(std::span<const float> values, int capacity, float width, float center,
                const std::array<PicoSignalRibbon::Strip*, N>& strips, bool inverted) {
  namespace simd = std::experimental;
  using Lanes = simd::native_simd<float>;
  constexpr int kLanes = static_cast<int>(Lanes::size());
  constexpr int kBlock = 64;  // points; a whole number of lanes
  static_assert(kBlock % kLanes == 0);
  constexpr auto kAligned = simd::element_aligned;

  const int count = std::min(static_cast<int>(values.size()), capacity);
  if (count == 0) return;
  const auto shown = values.first(static_cast<std::size_t>(count));
  // The values' smallest and largest, a lane's worth at a time.
  Lanes lowestLanes(shown.front()), highestLanes(shown.front());
  int i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    const Lanes some(&shown[static_cast<std::size_t>(i)], kAligned);
    lowestLanes = simd::min(lowestLanes, some);
    highestLanes = simd::max(highestLanes, some);
  }
  float lowest = simd::hmin(lowestLanes), highest = simd::hmax(highestLanes);
  for (; i < count; ++i) {
    lowest = std::min(lowest, shown[static_cast<std::size_t>(i)]);
    highest = std::max(highest, shown[static_cast<std::size_t>(i)]);
  }
  const Scaling scaling(capacity, width, center, lowest, highest - lowest);
  const auto point = [&](int i) {
    vorn::Vector2 p = scaling.At(i, shown[static_cast<std::size_t>(i)]);
    if (inverted) p.y = 2 * center - p.y;
    return p;
  };
  // Each strip's box as it is written: the smallest and largest x and y of its vertices.
  std::array<Lanes, N> lowX, lowY, highX, highY;
  for (std::size_t s = 0; s < N; ++s) {
    lowX[s] = lowY[s] = Lanes(std::numeric_limits<float>::infinity());
    highX[s] = highY[s] = Lanes(-std::numeric_limits<float>::infinity());
  }
  // Point k of a block is point first + k - 1, clamped to the trace: the tangent at a point
  // runs from the point before it to the point after it.
  alignas(64) float x[kBlock + 2], y[kBlock + 2], tangentX[kBlock], tangentY[kBlock], squared[kBlock], length[kBlock];
  alignas(64) float ax[kBlock], ay[kBlock], bx[kBlock], by[kBlock];
  for (int first = 0; first < count; first += kBlock) {
    const int points = std::min(kBlock, count - first);
    // Within the trace no neighbour is clamped: the points' lanes go straight from the values.
    const bool inside = first >= 1 && first + kBlock < count;
    for (int k = inside ? kBlock : 0; k < kBlock + 2; ++k) {
      const vorn::Vector2 p = point(std::clamp(first + k - 1, 0, count - 1));
      x[k] = p.x;
      y[k] = p.y;
    }
    for (int k = 0; inside && k < kBlock; k += kLanes) {
      const int i = first - 1 + k;
      const Lanes index([i](int lane) { return static_cast<float>(i + lane); });
      scaling.X(index).copy_to(&x[k], kAligned);
      const Lanes y0 = scaling.Y(Lanes(&shown[static_cast<std::size_t>(i)], kAligned));
      (inverted ? Lanes(2 * center) - y0 : y0).copy_to(&y[k], kAligned);
    }
    for (int k = 0; k < kBlock; k += kLanes) {
      const Lanes dx = Lanes(&x[k + 2], kAligned) - Lanes(&x[k], kAligned);
      const Lanes dy = Lanes(&y[k + 2], kAligned) - Lanes(&y[k], kAligned);
      dx.copy_to(&tangentX[k], kAligned);
      dy.copy_to(&tangentY[k], kAligned);
      const Lanes sq = dx * dx + dy * dy;
      sq.copy_to(&squared[k], kAligned);
      simd::sqrt(sq).copy_to(&length[k], kAligned);
    }
    for (std::size_t s = 0; s < N; ++s) {
      const float half = strips[s]->thickness / 2;
      Lanes index([](int lane) { return static_cast<float>(lane); });  // of the points in the block
      for (int k = 0; k < kBlock; k += kLanes, index += Lanes(kLanes)) {
        const Lanes dx(&tangentX[k], kAligned), dy(&tangentY[k], kAligned), sq(&squared[k], kAligned);
        const Lanes cx(&x[k + 1], kAligned), cy(&y[k + 1], kAligned);
        // Across the line, `half` long; straight up where the line has no direction.
        const Lanes scale = Lanes(half) / Lanes(&length[k], kAligned);
        Lanes offsetX = -dy * scale, offsetY = dx * scale;
        where(!(sq > 0), offsetX) = 0;
        where(!(sq > 0), offsetY) = half;
        const Lanes aX = cx + offsetX, aY = cy + offsetY, bX = cx - offsetX, bY = cy - offsetY;
        aX.copy_to(&ax[k], kAligned);
        aY.copy_to(&ay[k], kAligned);
        bX.copy_to(&bx[k], kAligned);
        bY.copy_to(&by[k], kAligned);
        const Lanes nearX = simd::min(aX, bX), nearY = simd::min(aY, bY);
        const Lanes farX = simd::max(aX, bX), farY = simd::max(aY, bY);
        if (points == kBlock) {  // every lane written
          lowX[s] = simd::min(lowX[s], nearX);
          lowY[s] = simd::min(lowY[s], nearY);
          highX[s] = simd::max(highX[s], farX);
          highY[s] = simd::max(highY[s], farY);
        } else {
          const auto written = index < static_cast<float>(points);
          where(written, lowX[s]) = simd::min(lowX[s], nearX);
          where(written, lowY[s]) = simd::min(lowY[s], nearY);
          where(written, highX[s]) = simd::max(highX[s], farX);
          where(written, highY[s]) = simd::max(highY[s], farY);
        }
      }
      const auto vertices = strips[s]->vertices.subspan(2 * static_cast<std::size_t>(first));
      static_assert(sizeof(vorn::Vector3) == 3 * sizeof(float));
      int k = 0;
      for (; k + 4 <= points; k += 4)
        StoreFourPairs(&ax[k], &ay[k], &bx[k], &by[k], &vertices[2 * static_cast<std::size_t>(k)].x);
      for (; k < points; ++k) {
        vertices[2 * static_cast<std::size_t>(k)] = {ax[k], ay[k], 0};
        vertices[2 * static_cast<std::size_t>(k) + 1] = {bx[k], by[k], 0};
      }
    }
  }
  const vorn::Vector2 last = point(count - 1);
  for (std::size_t s = 0; s < N; ++s) {
    std::fill(strips[s]->vertices.begin() + 2 * count, strips[s]->vertices.end(), vorn::Vector3(last.x, last.y, 0));
    vorn::Vector2 low(simd::hmin(lowX[s]), simd::hmin(lowY[s])), high(simd::hmax(highX[s]), simd::hmax(highY[s]));
    if (count < capacity) {
      low = glm::min(low, last);
      high = glm::max(high, last);
    }
    strips[s]->bounds = vorn::Bounds::FromMinMax({low, 0}, {high, 0});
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
